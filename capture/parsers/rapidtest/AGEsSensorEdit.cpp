// AGEs sensor (2790): the sensor software's CSV files in the link folder; every measurement line
// is one AGEs result in a result file of its own.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

void Measurement(ParseRun& run, const std::vector<std::string>& f)
{
    if (f.size() < 8) {
        run.LogLine("項目不足のため読み飛ばし -- ");
        return;
    }
    run.OpenResultFile();
    const std::string& when = f[7];
    run.line.KensaYmd = RemoveAll(Left(when, 10), "/");
    run.line.KensaHm = RemoveAll(Right(when, 8), ":");
    run.SetPatientId(RemoveAll(f[1], "\""));
    if (const std::string value = Trim(f[5]); !value.empty())
        urine::WriteStrip(run, "2790010", "AGEs", "", FullWidthSigns(value));
}

} // namespace

void AGEsSensorEdit(ParseRun& run)
{
    if (const std::string& inData = run.Ctx().settings.inData; !inData.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(inData, ec);
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        run.Defaults();
        run.line.KensaHm.clear();
        run.line.Kaisya = "HVE";
        std::vector<std::string> lines;
        if (!urine::ReadTextLines(file, lines))
            continue; // not readable now: the next tick tries again
        for (const std::string& line : lines) {
            const std::vector<std::string> f = Split(line, ',');
            if (IsNumber(f[0])) // header lines start with a title
                Measurement(run, f);
        }
        cycle.HandOverAndRemove(file, EmptyFile::Delete); // a line without a value leaves an empty file
    }
}

} // namespace qz::parsers::rapidtest
