// The per-line CSV imports: every line of a file in the link folder is a reading of its own.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

void ImportCsvLines(ParseRun& run, const std::function<void(const std::string&)>& reading, const CsvImport& how)
{
    if (const std::string& inData = run.Ctx().settings.inData; how.createFolder && !inData.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(inData, ec); // a failure is reported by the cycle below
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        std::vector<std::string> lines;
        if (!urine::ReadTextLines(file, lines)) {
            capture::ReportFailure(run.Ctx(), "cannot read " + file.string()); // tried again next tick
            continue;
        }
        for (const std::string& line : lines)
            reading(line);
        cycle.HandOverAndRemove(file, how.empty);
    }
}

} // namespace qz::parsers::rapidtest
