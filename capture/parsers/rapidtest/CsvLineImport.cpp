// The per-line CSV imports: every line of a file in the link folder is a reading of its own.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"


namespace qz::parsers::rapidtest {

bool TakeInput(ParseRun& run, ImportCycle& cycle, const std::filesystem::path& file, int number,
               std::string_view extension, std::vector<std::string>& lines, bool keepEmpty,
               ParseRun::RawNumber copyName)
{
    run.RawSaveFile(file, number, extension, copyName);
    lines.clear();
    const std::optional<std::string> bytes = cycle.Read(file);
    if (!bytes)
        return false;
    const CheckedText text = DecodeCp932(*bytes);
    if (!text.ok()) {
        cycle.Quarantine(file, text.error);
        return false;
    }
    for (std::string& line : capture::SplitTableLines(text.text))
        if (keepEmpty || !line.empty())
            lines.push_back(std::move(line));
    return true;
}

void ImportCsvLines(ParseRun& run, const std::function<void(const std::string&)>& reading, const CsvImport& how)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly,
                      how.createFolder       ? ImportCycle::kCreate
                      : how.quietWhenMissing ? ImportCycle::kSilent
                                             : ImportCycle::kReport);
    if (how.namesAtEnd)
        run.NameClosingLinesAtEnd();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        std::vector<std::string> lines;
        if (!TakeInput(run, cycle, file, ++number, "csv", lines))
            continue;
        std::vector<std::string> refused(lines.size());
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (const std::string reason = how.refuse ? how.refuse(lines[n]) : std::string(); !reason.empty())
                refused[n] = std::to_string(n + 1) + "行目: " + reason;
        // Every line is a reading of its own: one the import cannot take is refused alone and the
        // others go over; a file of nothing but such lines goes aside whole.
        // A heading below a reading is a line of another kind.
        std::vector<std::string> other(lines.size());
        bool below = false;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::string heading = refused[n].empty() && how.heading ? how.heading(lines[n]) : std::string();
            if (heading.empty())
                below = true;
            else if (below)
                other[n] = std::to_string(n + 1) + "行目: " + heading;
        }
        const auto take = [&](std::size_t n) {
            if (other[n].empty()) {
                const int before = run.Report().resultLines;
                reading(lines[n]);
                if (how.registerReadings && run.Report().resultLines > before)
                    cycle.SayWhenHandedOver([&run] { RegisteredLog(run); });
            } else
                run.Malformed(lines[n], other[n], false);
        };
        if (cycle.TakeEachAloneAt(file, lines, refused, take))
            cycle.HandOverAndRemove(file, how.empty);
    }
}

} // namespace qz::parsers::rapidtest
