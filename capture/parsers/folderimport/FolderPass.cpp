#include "capture/parsers/folderimport/FolderPass.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/UntakenRecords.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace qz::parsers::folderimport {

std::optional<std::vector<std::string>> InputLines(ImportCycle& cycle, const std::filesystem::path& file)
{
    std::string why;
    auto lines = FileLines(cycle.OnDisk(file), TextCode::Cp932, &why);
    if (!lines)
        cycle.Quarantine(file, why);
    return lines;
}

void EndWithoutLinkFolder(ParseRun& run)
{
    capture::ErrEnd(run.Ctx(), "");
}

bool AnyInput(ParseRun& run, const ImportCycle& cycle)
{
    if (!cycle.FolderUsable())
        return false;
    if (cycle.Ready().empty()) {
        // Files still being written are read at a later tick: the pass says nothing of them.
        if (!cycle.AnyFound())
            run.LogLine("出力データなし -- ");
        return false;
    }
    cycle.KeepList(WorkListName(run));
    return true;
}

std::string WorkListName(const ParseRun& run) { return "WkData" + run.Code() + ".txt"; }

void EachInput(ParseRun& run, ImportCycle& cycle,
               const std::function<void(const std::filesystem::path&, const std::vector<std::string>&)>& read,
               ParseRun::RawNumber copyName)
{
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++number;
        const auto lines = InputLines(cycle, file);
        if (!lines)
            continue;
        run.RawSaveFile(file, number, "csv", copyName);
        read(file, *lines);
    }
}

void SampleLinePass(ParseRun& run, std::size_t firstLine, const std::function<void(const std::string&)>& sample,
                    const std::function<std::string(const std::string&)>& refuse,
                    const std::function<bool(const std::string&)>& isSample)
{
    run.Defaults();
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::Recursive, ImportCycle::kCreate);
    if (!cycle.FolderUsable() || cycle.Ready().empty())
        return;
    run.LogLine("出力開始(Write) -- ");
    cycle.KeepList(WorkListName(run));
    // The pass ends with one closing line, naming the patient that the last sample read set,
    // whether or not it gave an item (each sample's own values are cleared behind it), and the
    // entry key that the pass's items took: once an item is written it stays for the pass.
    run.CloseFilesQuietly();
    std::optional<UntakenRecord> lastWritten;
    std::string passKey = run.line.EntryKey;
    EachInput(run, cycle, [&](const std::filesystem::path& file, const std::vector<std::string>& lines) {
        // A blank line holds no sample: it makes no result file.
        std::vector<std::string> samples;
        const std::size_t skip = isSample && !lines.empty() && isSample(lines.front()) ? 0 : firstLine;
        if (skip < firstLine)
            run.LogLine("見出し行がないため先頭行から取り込みます " + file.filename().string() + " -- ");
        for (std::size_t i = skip; i < lines.size(); ++i)
            if (!Trim(RemoveAll(lines[i], "\"")).empty())
                samples.push_back(lines[i]);
        std::vector<std::string> refused(samples.size());
        if (refuse)
            for (std::size_t i = 0; i < samples.size(); ++i)
                refused[i] = refuse(samples[i]);
        // Each line is a sample of its own: one that cannot be taken is refused alone and the
        // others go over; a file of nothing but such samples goes aside whole.
        // Each sample starts its own result file: a line that left its file empty gave nothing
        // the reader could take.
        // The line, with the patient and entry key it named: its log line names them, not those
        // of the sample read after it.
        std::vector<UntakenRecord> gaveNothing;
        bool gaveAny = std::any_of(refused.begin(), refused.end(), [](const std::string& r) { return !r.empty(); });
        const auto take = [&](const std::string& text) {
            const int before = run.Report().resultLines;
            sample(text);
            if (run.Report().resultLines != before)
                passKey = run.line.EntryKey;
            lastWritten = UntakenRecord{text, run.line.KanjyaId, run.line.EntryKey};
            if (run.IsOpen() && run.LinesInFile() == 0)
                gaveNothing.push_back(*lastWritten);
            else
                gaveAny = true;
        };
        if (!cycle.TakeEachAlone(file, samples, refused, take))
            return;
        // Beside samples that went over, such a line is kept raw and said instead of going over as
        // an empty result: it is well formed, only without an item, so no error file comes of it.
        // A file that gave nothing at all goes aside whole as the cycle sets such an input aside.
        if (gaveAny)
            for (const UntakenRecord& n : gaveNothing)
                KeepUntaken(run, n, "取り込める結果がありません");
        const EmptyFile empty = gaveNothing.empty() ? EmptyFile::HandOver : EmptyFile::Delete;
        cycle.HandOverAndRemove(file, empty);
    }, ParseRun::RawNumber::InStampToo);
    if (!cycle.AnyHandedOver())
        return;
    if (lastWritten)
        run.line.KanjyaId = lastWritten->kanjyaId;
    run.line.EntryKey = passKey;
    run.LogLine("出力完了(Write) -- ");
}

CsvColumns::CsvColumns(std::string_view line) : c(Split(RemoveAll(line, "\""), ',')) {}

const std::string& CsvColumns::At(std::size_t n) const
{
    static const std::string none;
    return n < c.size() ? c[n] : none;
}

std::string NoBlanks(std::string_view text) { return RemoveAll(RemoveAll(Trim(text), "　"), " "); }

std::string ItemValue(std::string_view text) { return FullWidthSigns(FormatKeepDecimals(Trim(text))); }

void WriteOther(ParseRun& run, const CurrentLine& carrier)
{
    CurrentLine item = run.line;
    run.line = carrier;
    run.WriteItem();
    run.line = std::move(item);
}

} // namespace qz::parsers::folderimport
