// AGEs sensor (2790): the sensor software's CSV files in the link folder; every measurement line
// is one AGEs result in a result file of its own.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

void Measurement(ParseRun& run, const std::vector<std::string>& f)
{
    run.Defaults();
    run.line.Kaisya = "HVE";
    run.line.EntryKey = run.Ctx().entryKey;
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
    auto reading = [&](const std::string& line) {
        const std::vector<std::string> f = Split(line, ',');
        if (IsNumber(f[0])) // header lines start with a title
            Measurement(run, f);
    };
    // A data line that ends before its date is not read without it: it is refused alone.
    auto refuse = [](const std::string& line) {
        const std::vector<std::string> f = Split(line, ',');
        return IsNumber(f[0]) && f.size() < 8 ? std::string("項目不足") : std::string();
    };
    // Header lines start with a title; one below a measurement is no header but a line of another kind.
    auto heading = [](const std::string& line) {
        return IsNumber(Split(line, ',')[0]) ? std::string() : std::string("測定データではない行");
    };
    // A line without a value leaves an empty file. Every file's closing line names the measurement
    // read last.
    ImportCsvLines(run, reading, {EmptyFile::Delete, true, true, refuse, false, heading});
}

} // namespace qz::parsers::rapidtest
