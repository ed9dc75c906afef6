#include "capture/parsers/folderimport/MedisReader.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace qz::parsers::folderimport {

namespace fs = std::filesystem;

namespace {

bool Ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Qualifier(const std::string& mark)
{
    if (mark == "L")
        return "<";
    if (mark == "E")
        return "<=";
    if (mark == "U")
        return ">=";
    if (mark == "o")
        return ">";
    return {};
}

// The backup copy's time name: four-digit year, month without a leading zero, then day, hour,
// minute and second in two digits each.
std::string BackupStamp(const capture::LocalTime& t)
{
    char s[32];
    std::snprintf(s, sizeof s, "%04d%d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s;
}

struct Pass {
    ParseRun& run;
    const capture::SettingsTable& options;
    const MedisRules& rules;
    MedisOutcome& out;
    std::unordered_map<std::string, int> firstRow; // the laboratory's code -> first option row
    std::optional<capture::CaptureDb> db;
    std::unordered_map<std::string, std::string> sexOf;
    bool backupReported = false;
    std::string recordLines; // the records work file's text so far

    std::string Sex(const std::string& patient)
    {
        if (!db)
            return {};
        auto it = sexOf.find(patient);
        if (it == sexOf.end())
            it = sexOf.emplace(patient, db->KanjyaInfoGet(patient).sex).first;
        return it->second;
    }

    void Backup(const fs::path& input, const std::string& bytes, int number)
    {
        if (rules.backupEnding.empty())
            return;
        const capture::SlotSettings& s = run.Ctx().settings;
        if (s.outPath.empty()) {
            // Without a backup folder there is no copy; the import itself goes on.
            if (!backupReported)
                run.LogLine("OutPath未設定のためバックアップなし -- ");
            backupReported = true;
            return;
        }
        char n[16];
        std::snprintf(n, sizeof n, "%04d", number);
        const std::string name = s.outFile.empty() ? BackupStamp(run.Ctx().Now()) + n + rules.backupEnding : s.outFile;
        std::error_code ec;
        fs::create_directories(s.outPath, ec);
        // The copy of that name is replaced: with OutFile set, the last input's copy is the one kept.
        const fs::path target = fs::path(s.outPath) / name;
        std::string error;
        if (ec || !WriteFileAtomic(target, bytes, &error)) {
            run.LogLine("バックアップ不可(" + input.filename().string() + " -> " + target.string() + ": " +
                        (ec ? ec.message() : error) + ") -- ");
        } else if (s.outFile.empty()) {
            // The input read again (its results did not go over) makes its copy again, under a new
            // name: this one goes.
            run.UndoIfDropped([target] {
                std::error_code ignored;
                fs::remove(target, ignored);
            });
        }
    }

    void Record(const MedisRecord& rec, const std::string& patient)
    {
        CurrentLine& l = run.line;
        l.KensaYmd = rec.Date();
        l.KensaHm = rec.Time();
        l.KanjyaId = patient;
        const std::string sex = Sex(patient);
        for (int n = 1; n <= 5; ++n) {
            const MedisRecord::Slot slot = rec.ItemSlot(n);
            if (slot.code.empty())
                break; // a blank code ends the record's items
            if (slot.value.empty())
                continue;
            l.IjyoFlg.clear();
            auto found = firstRow.find(slot.code);
            if (found != firstRow.end()) {
                l.KensaCd = slot.code;
                TakeOptionRow(l, options, found->second, rules.columns, sex);
            } else {
                if (rules.unmatched == MedisRules::Unmatched::Drop)
                    continue;
                // Nothing of an earlier item: only what the record itself says.
                l.KensaCd = slot.code;
                l.KensaName.clear();
                l.Tani.clear();
                l.KijyunFrom.clear();
                l.KijyunTo.clear();
                l.More.assign(6, std::string());
                const std::string told = "検査コードが存在してません -- ID:" + patient + "-CD:" + slot.code;
                const std::string text = told + "-:" + run.Ctx().Now().LogText();
                run.LogTexts(text, text);
                if (rules.unmatched == MedisRules::Unmatched::WriteShown)
                    out.unknownItems.push_back(told);
            }
            if (rec.Size() >= 249)
                l.IjyoFlg = rec.Flag(n);
            l.KensaDt = FullWidthSigns(slot.value);
            run.WriteItem();
        }
    }

    // False when the input could not be read: it stays for a later tick.
    bool Input(ImportCycle& cycle, GroupSplitter& split, const fs::path& file, int number)
    {
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            return false;
        // The records are cut at byte columns and decoded field by field: a byte that is not
        // Shift_JIS anywhere sets the file aside first, so that no field goes over with it guessed.
        if (const CheckedText text = DecodeCp932(*bytes); !text.ok()) {
            cycle.Quarantine(file, text.error);
            return false;
        }
        Backup(file, *bytes, number);
        run.RawSaveFile(file, number, "csv", ParseRun::RawNumber::InStampToo);
        ++out.inputs;
        run.Defaults();
        split.NewInput();
        const std::vector<MedisRecord> records = CutMedisRecords(*bytes);
        KeepRecords(records);
        // A record that gave no line (no item in its first slot, a piece of a record at the file's
        // end) is kept raw and said, not gone with its input without a word.
        UntakenRecords untaken(run, true);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const MedisRecord& rec = records[k];
            split.CountLine();
            const std::string patient =
                rules.patient == MedisRules::Patient::At9 ? Trim(rec.Cut(9, 10)) : NormalPatientId(rec.Cut(23, 6));
            split.Key(Trim(rec.Date()), patient);
            untaken.Read(k + 1, rec.Bytes(), [&] { Record(rec, patient); });
        }
        untaken.Keep("レコード");
        // The input goes only once its result files lie in the hand-over folder.
        if (cycle.HandOverAndRemove(file, rules.empty))
            ++out.handedOver;
        return true;
    }

    // Every record of the pass as one line of the records work file, for the support staff.
    void KeepRecords(const std::vector<MedisRecord>& records)
    {
        if (rules.recordsFile.empty() || run.Ctx().baseFolder.empty())
            return;
        for (const MedisRecord& rec : records)
            recordLines += rec.Bytes() + "\r\n";
        const std::string own = capture::ProcessName(run.Ctx(), capture::Kept::WorkFile, rules.recordsFile);
        std::string error;
        if (!WriteFileAtomic(fs::path(run.Ctx().baseFolder) / own, recordLines, &error))
            run.LogLine("作業ファイル書込不可(" + own + ": " + error + ") -- ");
    }
};

} // namespace

const MedisColumns kOption9010Columns = {3, 5, 13, {7, 9, 8}, {10, 12, 11}, {9, 8, 12, 11}};

void TakeOptionRow(CurrentLine& l, const capture::SettingsTable& options, int row, const MedisColumns& c,
                   std::string_view sex)
{
    const auto cell = [&](int column) { return column < 0 ? std::string() : options.Cell(row, column + 1); };
    if (c.code >= 0)
        l.KensaCd = cell(c.code);
    l.KensaName = cell(c.name);
    l.Tani = cell(c.unit);
    const int* bounds = sex == "1" ? c.male : sex == "2" ? c.female : nullptr;
    l.More.assign(6, std::string());
    l.More[1] = bounds ? cell(bounds[0]) : std::string();
    l.KijyunFrom = bounds ? cell(bounds[1]) : std::string();
    l.KijyunTo = bounds ? cell(bounds[2]) : std::string();
    for (int k = 0; k < 4; ++k)
        l.More[2 + k] = cell(c.more[k]);
}

std::string MedisRecord::Cut(std::size_t pos, std::size_t width) const
{
    if (pos == 0 || pos > bytes_.size())
        return {};
    const std::string_view part = std::string_view(bytes_).substr(pos - 1, width);
    return Ascii(part) ? std::string(part) : FromCp932(part);
}

std::string MedisRecord::Time() const
{
    const std::string hour = Cut(247, 2);
    const std::string t = Trim(hour);
    return t.empty() || t == "00" ? "000000" : hour + "0000";
}

MedisRecord::Slot MedisRecord::ItemSlot(int n) const
{
    const std::size_t at = 79 + 32 * static_cast<std::size_t>(n - 1);
    const std::string value = Trim(Cut(at + 17, 8));
    return {Trim(Cut(at, 17)), value.empty() ? value : Qualifier(Cut(at + 25, 1)) + value};
}

std::string MedisRecord::Flag(int n) const
{
    const std::string f = Cut(249 + static_cast<std::size_t>(n), 1);
    if (f == "1")
        return "異常値";
    if (f == "2")
        return "L";
    if (f == "3")
        return "H";
    if (f == "4")
        return "パニック値";
    return {};
}

std::vector<MedisRecord> CutMedisRecords(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\r' && c != '\n')
            text += c;
    std::vector<MedisRecord> records;
    records.reserve(text.size() / MedisRecord::kCut + 1);
    for (std::size_t at = 0; at < text.size(); at += MedisRecord::kCut)
        records.emplace_back(text.substr(at, MedisRecord::kRead));
    return records;
}

MedisOutcome ImportMedis(ParseRun& run, const capture::SettingsTable& options, const MedisRules& rules)
{
    MedisOutcome out;
    ImportCycle cycle(run, "*.dat", ImportCycle::Walk::Recursive, ImportCycle::Named(rules.routine));
    out.folderUsable = cycle.FolderUsable();
    out.found = cycle.AnyFound();
    // The records work file holds the records of one run: the last run's goes at the start of
    // this one, also when this one finds nothing to read.
    if (out.folderUsable && !rules.recordsFile.empty() && !run.Ctx().baseFolder.empty()) {
        // This slot's own file: another slot of the code keeps its run's records meanwhile.
        const std::string own = capture::ProcessName(run.Ctx(), capture::Kept::WorkFile, rules.recordsFile);
        std::error_code ec;
        fs::remove(fs::path(run.Ctx().baseFolder) / own, ec);
        if (ec)
            run.LogLine("作業ファイル削除不可(" + own + ": " + ec.message() + ") -- ");
    }
    if (cycle.Ready().empty())
        return out;
    if (!rules.listFile.empty())
        cycle.KeepList(rules.listFile);
    run.CloseFilesQuietly();
    Pass pass{run, options, rules, out, {}, capture::CaptureDb::Open(run.Ctx()), {}};
    for (int row = options.Count(); row >= 1; --row)
        pass.firstRow[options.Cell(row, 1)] = row; // the first row of a code wins
    GroupSplitter split(run);
    int number = 0;
    for (const fs::path& file : cycle.Ready())
        pass.Input(cycle, split, file, ++number);
    return out;
}

} // namespace qz::parsers::folderimport
