// The per-line CSV imports: every line of a file in the link folder is a reading of its own.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

namespace qz::parsers::rapidtest {

bool TakeInput(ParseRun& run, const std::filesystem::path& file, int number, std::string_view extension,
               std::vector<std::string>& lines, bool keepEmpty)
{
    run.RawSaveFile(file, number, extension);
    lines.clear();
    bool read = false;
    if (keepEmpty) {
        std::string bytes;
        read = ReadFileBytes(file, bytes);
        if (read)
            lines = capture::SplitTableLines(FromCp932(bytes));
    } else {
        read = urine::ReadTextLines(file, lines);
    }
    if (!read)
        capture::ReportFailure(run.Ctx(), "cannot read " + file.string());
    return read;
}

void ImportCsvLines(ParseRun& run, const std::function<void(const std::string&)>& reading, const CsvImport& how)
{
    if (const std::string& inData = run.Ctx().settings.inData; how.createFolder && !inData.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(inData, ec); // a failure is reported by the cycle below
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        std::vector<std::string> lines;
        if (!TakeInput(run, file, ++number, "csv", lines))
            continue;
        for (const std::string& line : lines)
            reading(line);
        cycle.HandOverAndRemove(file, how.empty);
    }
}

} // namespace qz::parsers::rapidtest
