// Link-folder imports of vital readings: the UNEX EF endothelial function tester (1450: result
// CSV files, or JPEG/PDF reports as attachments) and the MediSafe FitReader (1790: CSV files of
// temperature, blood pressure, oxygen saturation and glucose, the kind named in the file name).
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/vitals/VitalsParsers.h"

#include <algorithm>

#include <filesystem>

namespace qz::parsers::vitals {

namespace fs = std::filesystem;

namespace {

// The lines of a CP932 text file; nothing when it cannot be read.
std::optional<std::vector<std::string>> TextLines(const fs::path& file, std::string& why)
{
    return FileLines(file, TextCode::Cp932, &why);
}

// Field n (1-based) of a line, empty beyond its end.
std::string FieldAt(const std::vector<std::string>& f, std::size_t n) { return n >= 1 && n <= f.size() ? f[n - 1] : ""; }

// "YYYY/MM/DD HH:MM:SS" and its kin: the date from the first ten characters, the time from the last eight.
void DateTimeOf(ParseRun& run, const std::string& text, bool trim)
{
    const Columns c(text);
    auto cut = [&](const std::string& s) { return trim ? Trim(s) : s; };
    run.line.KensaYmd = RemoveAll(RemoveAll(cut(c.Mid(1, 10)), "-"), "/");
    run.line.KensaHm = RemoveAll(cut(c.Len() >= 8 ? c.Mid(c.Len() - 7, 8) : c.Text()), ":");
}

// A reading of the line's patient and date: a file that holds several patients or days hands each
// over in a result file of its own, as the main program files a result file under its first
// line's patient and date.
bool PatientReading(ParseRun& run, const ItemDef& item, const std::string& value)
{
    if (Trim(value).empty())
        return false;
    run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd);
    return EmitReading(run, item, value);
}

void UnexCsv(ParseRun& run, const std::vector<std::string>& lines)
{
    static constexpr struct {
        std::size_t field;
        ItemDef item;
    } kItems[] = {{6, {"1450020", "ベース径", "mm"}},
                  {7, {"1450030", "最大径", "mm"}},
                  {9, {"1450010", "血管拡張率", "%"}},
                  {12, {"1450040", "血流増大率", "倍"}},
                  {92, {"1450050", "血管壁厚", "mm"}}};
    // A line after the header that gave no reading (one cut short, a line of another file) is kept
    // raw and said, not gone with its input without a word.
    UntakenRecords untaken(run);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Split(lines[i], ',');
        if (f.empty() || (f.size() == 1 && Trim(f[0]).empty()))
            continue;
        untaken.Read(i + 1, lines[i], [&] {
            run.SetPatientId(RemoveAll(RemoveAll(Trim(FieldAt(f, 1)), "\""), "="));
            DateTimeOf(run, RemoveAll(Trim(FieldAt(f, 5)), "\""), true);
            for (const auto& k : kItems)
                PatientReading(run, k.item, RemoveAll(Trim(FieldAt(f, k.field)), "\""));
        });
    }
    untaken.Keep("行");
}

} // namespace

void UNEXEFEdit(ParseRun& run)
{
    const std::string kind = run.Ctx().settings.outPtn.empty() ? "0" : run.Ctx().settings.outPtn;
    const char* ext = kind == "0" ? "csv" : kind == "1" ? "jpg" : kind == "2" ? "pdf" : nullptr;
    if (!ext)
        return;
    ImportCycle cycle(run, std::string("*.") + ext, ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    run.Defaults();
    // A CSV of several patients goes over in several files once it is read whole: each of them
    // names what the CSV's last line left, said before the next input is read.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, ext);
        // The result file is opened only for an input that gives its line(s): one set aside or left
        // for the next tick must not leave an empty file to go over with the next input.
        if (kind == "0") {
            std::string why;
            const auto lines = TextLines(cycle.OnDisk(file), why);
            if (!lines) {
                cycle.Quarantine(file, why);
                continue;
            }
            run.OpenResultFile();
            UnexCsv(run, *lines);
            // Registered once its results are bound to go over, before their closing lines.
            cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
            cycle.HandOverAndRemove(file, EmptyFile::Delete);
            run.SayClosingLines();
            continue;
        }
        // A report: the name gives patient, date and time; the report goes beside the results
        // before the line that points at it is handed over.
        // A report of no bytes would go over as an empty attachment: it is said and set aside.
        if (cycle.SetAsideIfNoBytes(file))
            continue;
        const std::vector<std::string> parts = Split(file.stem().string(), '_');
        if (parts.size() < 3) {
            cycle.Quarantine(file, "ファイル名に患者ID・日付・時刻がありません");
            continue;
        }
        const capture::NameResult name = capture::ResultAttachName2(run.Ctx(), run.Ctx().jyusinDataPath2, kind);
        if (!CopyAttachment(run, file, name.path, name.error))
            continue; // the report waits for the next tick
        run.OpenResultFile();
        run.SetPatientId(parts[0]);
        run.line.KensaYmd = Trim(parts[1]);
        run.line.KensaHm = Trim(parts[2]);
        run.line.GazouFile = name.path.string();
        run.WriteItem();
        run.line.GazouFile.clear();
        cycle.HandOverAndRemove(file);
        run.SayClosingLines();
    }
}

void MediSafeEdit(ParseRun& run)
{
    struct Kind {
        const char* mark;
        std::size_t dateField;
        std::vector<std::pair<std::size_t, ItemDef>> items;
    };
    static const Kind kKinds[] = {
        {"1", 5, {{4, {"1790010", "体温", "℃"}}}},
        {"2", 11, {{8, {"1790020", "最高血圧", "mmHg"}}, {9, {"1790030", "最低血圧", "mmHg"}}, {10, {"1790040", "心拍数", "回"}}}},
        {"3", 21, {{18, {"1790050", "酸素飽和度", "%"}}, {19, {"1790060", "脈拍", "回"}}}},
        {"4", 14, {{13, {"1790070", "血糖", "mg/dL"}}}},
    };
    static constexpr struct {
        const char* timing;
        ItemDef item;
    } kGlucose[] = {
        {"0600", {"1790080", "血糖(食前)", "mg/dL"}},  {"0030", {"1790090", "血糖(30分)", "mg/dL"}},
        {"0100", {"1790100", "血糖(60分)", "mg/dL"}},  {"0130", {"1790110", "血糖(90分)", "mg/dL"}},
        {"0200", {"1790120", "血糖(120分)", "mg/dL"}}, {"0230", {"1790130", "血糖(150分)", "mg/dL"}},
        {"0300", {"1790140", "血糖(180分)", "mg/dL"}}, {"0330", {"1790150", "血糖(210分)", "mg/dL"}},
        {"0400", {"1790160", "血糖(240分)", "mg/dL"}}, {"0430", {"1790170", "血糖(270分)", "mg/dL"}},
        {"0500", {"1790180", "血糖(300分)", "mg/dL"}}, {"0530", {"1790190", "血糖(330分)", "mg/dL"}},
    };
    // The missing-folder line names the start values ("0", "0"), so they are set first.
    run.Defaults();
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::Recursive, ImportCycle::Named("MediSafeEdit"));
    if (!cycle.FolderUsable())
        return;
    cycle.KeepList("WkData1790.txt");
    // The poll's files go over after its last file: every closing line names the last line read.
    run.NameClosingLinesAtEnd();
    // Said for a folder without any file; files still being written are read at a later poll.
    if (!cycle.AnyFound()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        const std::vector<std::string> nameParts = Split(file.filename().string(), '_');
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (nameParts.size() > 2 && nameParts[1] == k.mark)
                kind = &k;
        std::string why = "ファイル名に種別がありません";
        const auto lines = kind ? TextLines(cycle.OnDisk(file), why) : std::nullopt;
        if (!lines) {
            // A file of no known kind is kept out of the link folder, not deleted unread.
            cycle.Quarantine(file, why);
            continue;
        }
        std::size_t needed = kind->dateField;
        for (const auto& [field, item] : kind->items)
            needed = std::max(needed, field);
        // A file none of whose lines holds the fields of its kind is not the reader's export: it
        // goes aside whole.
        const auto fits = [&](const std::string& line) { return Split(RemoveAll(line, "\""), ',').size() >= needed; };
        const auto firstCut = std::find_if(lines->begin(), lines->end(),
                                           [&](const std::string& line) { return !Trim(line).empty() && !fits(line); });
        if (firstCut != lines->end() && std::none_of(lines->begin(), lines->end(), fits)) {
            cycle.Quarantine(file, std::to_string(firstCut - lines->begin() + 1) + "行目の項目が" +
                                       std::to_string(needed) + "に足りません");
            continue;
        }
        run.OpenResultFile();
        for (std::size_t n = 0; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            const std::vector<std::string> f = Split(RemoveAll(line, "\""), ',');
            if (f.size() < needed) {
                // Each line is a reading of its own: one that ends before the fields of its kind is
                // refused alone (kept raw, said, an error line of its own) and the others go over.
                if (!Trim(line).empty()) {
                    run.Malformed(line, std::to_string(n + 1) + "行目の項目が" + std::to_string(needed) + "に足りません");
                }
                continue;
            }
            run.SetPatientId(FieldAt(f, 2));
            DateTimeOf(run, FieldAt(f, kind->dateField), false);
            for (const auto& [field, item] : kind->items) {
                ItemDef chosen = item;
                if (kind->mark[0] == '4') {
                    const Columns timing(FieldAt(f, 1));
                    const std::string code = Trim(timing.Len() >= 4 ? timing.Mid(timing.Len() - 3, 4) : timing.Text());
                    for (const auto& g : kGlucose)
                        if (code == g.timing)
                            chosen = g.item;
                }
                PatientReading(run, chosen, FieldAt(f, field));
            }
        }
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::vitals
