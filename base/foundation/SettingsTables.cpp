/*
 * Loads small CP932 text files into grids of text cells and writes such files back. A load runs
 * from ReadLines, which splits the bytes and decodes each line, to StoreLines, which applies a
 * TableRule and puts the trimmed fields into a SettingsTable; LoadTable joins the two and decides
 * what a missing file means. SettingsTables holds the tables together with the folder and the
 * event callbacks that its loads use, and LoadAtStart picks the loads from the settings. Rows
 * count from 1, and a table's count, not the rows it holds, tells readers where to stop. A load
 * replaces the table's content, whereas KijyunSplit appends, so it has to run after KijyunRead.
 */
#include "base/foundation/SettingsTables.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

namespace qz {
namespace {

// Cell returns a reference, so its "" for a position outside the grid has to be an object that
// outlives the call.
const std::string kEmpty;

// Only the very first character counts: a line with a space before the "'" is an ordinary row.
bool IsComment(std::string_view line) { return !line.empty() && line.front() == '\''; }
bool IsBlank(std::string_view line) { return TrimView(line).empty(); }

// One line of a table file: its text, or (a byte in it does not decode) its bytes.
struct FileLine {
    std::optional<std::string> text;
    std::string bytes;     // kept only when the line does not decode
    bool comment = false;  // the very first byte is "'" (ASCII, so the bytes tell)
};

// The lines of a CP932 text file; CR LF, LF and CR all end a line. The bytes are split first (CR
// and LF never occur inside a CP932 character), then each line is decoded checked on its own, so
// that a bad byte costs only its line and nothing of it is read with a guess.
std::vector<FileLine> Lines(std::string_view bytes)
{
    std::vector<FileLine> lines;
    ForEachLine(bytes, [&](std::string_view raw) {
        FileLine line;
        line.comment = IsComment(raw);
        line.text = FromCp932Strict(raw);
        if (!line.text) line.bytes = std::string(raw);
        lines.push_back(std::move(line));
    });
    return lines;
}

// Missing is kept apart from Unreadable because a missing file is handled by the table's rule,
// while an unreadable one is logged and never replaced by defaults.
enum class ReadOutcome { Read, Missing, Unreadable };

// Fills `lines` only on Read; on the other outcomes the caller's vector stays as it was.
ReadOutcome ReadLines(const std::filesystem::path& path, std::vector<FileLine>& lines)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return ReadOutcome::Missing;
    std::string bytes;
    // A directory or other non-file under that name exists, so it gives Unreadable and not
    // Missing.
    if (!std::filesystem::is_regular_file(path, ec) || !ReadFileBytes(path, bytes)) return ReadOutcome::Unreadable;
    lines = Lines(bytes);
    return ReadOutcome::Read;
}

// Either callback may be unset; a default TableEvents makes the loaders run silently.
void Log(const TableEvents& events, const std::string& text)
{
    if (events.log) events.log(text);
}

void LogRefused(const TableEvents& events, int lineNumber, const std::filesystem::path& path)
{
    Log(events, "設定ファイルの" + std::to_string(lineNumber) + "行目に読めない文字があるため読み込みません " +
                    path.string());
}

// Stores lines as rows by the rule, after the rows the table already counts. A line that does not
// decode is logged and takes its place without text: an empty counted row, or in a table that
// skips blank lines no row, as a blank line; with `keepRefused` the table keeps its bytes.
void StoreLines(SettingsTable& table, const TableRule& rule, const std::vector<FileLine>& lines,
                const std::function<std::vector<std::string>(const std::string&)>& split,
                const std::filesystem::path& path, const TableEvents& events, bool keepRefused)
{
    // Counting starts at the rows already there, so a table with 30 rows gets its next line as row
    // 31. LoadTable sets the count to 0 first, KijyunSplit does not.
    int n = table.Count();
    int lineNumber = 0;
    for (const FileLine& line : lines) {
        // Counted before any line is skipped, so the number in the log is the line's position in
        // the file and not its row.
        ++lineNumber;
        // The flag comes from the raw bytes, so a comment line with an undecodable byte is passed
        // over here too, neither logged nor kept.
        if (rule.skipComment && line.comment) continue;
        // A line without text cannot be judged blank; it goes on to the refused branch below.
        if (line.text && rule.skipBlank && IsBlank(*line.text)) continue;
        // Rows past the table's last one are read and dropped; the count stays on stored rows.
        if (n >= rule.maxRows) break;
        if (!line.text) {
            LogRefused(events, lineNumber, path);
            // With three rows stored, a refused line becomes row 4 and is kept as {4, true}. In a
            // table that skips blank lines the count stays at 3 and it is kept as {3, false},
            // meaning after row 3.
            if (!rule.skipBlank) ++n;
            if (keepRefused) table.AddRefused({n, !rule.skipBlank, line.bytes});
            continue;
        }
        ++n;
        // With firstColumn 1 and fields 2, the line "A, B, C" puts "A" in column 1 and "B" in
        // column 2; "C" is dropped and column 0 stays empty. A line with fewer fields leaves its
        // remaining cells reading as "".
        std::vector<std::string> fields = split(*line.text);
        for (int f = 0; f < rule.fields && f < static_cast<int>(fields.size()); ++f)
            table.SetCell(n, rule.firstColumn + f, Trim(fields[static_cast<size_t>(f)]));
    }
    // Lowers only the count. With a cap of 80, a file of 100 rows gives Count() 80, while Cell
    // still finds rows 81 to 100.
    if (rule.countCap > 0) n = std::min(n, rule.countCap);
    // Also makes the grid reach the last counted row, which SetCell never touched if the file
    // ended in refused lines.
    table.SetCount(n);
}

std::vector<std::string> SplitComma(const std::string& line)
{
    return Split(line, ',');
}

} // namespace

// ---- SettingsTable ---------------------------------------------------------------------------

const std::string& SettingsTable::Cell(int row, int col) const
{
    // Rows differ in length, so the row and the column are checked separately. The reference
    // returned for a stored cell holds only until the table is changed, as SetCell, SetCount and
    // ClearCells may move or free the strings.
    if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size())) return kEmpty;
    const auto& r = rows_[static_cast<size_t>(row)];
    return col < static_cast<int>(r.size()) ? r[static_cast<size_t>(col)] : kEmpty;
}

// Grows the grid as needed but leaves the count alone; a row written past Count() is seen by loops
// over the count only after SetCount.
void SettingsTable::SetCell(int row, int col, std::string value)
{
    if (row < 0 || col < 0) return;
    if (row >= static_cast<int>(rows_.size())) rows_.resize(static_cast<size_t>(row) + 1);
    auto& r = rows_[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) {
        // A cell past the row's end already reads as "", so storing an empty value there would
        // only lengthen the row. An empty value for an existing cell does overwrite it.
        if (value.empty()) return;
        r.resize(static_cast<size_t>(col) + 1);
    }
    r[static_cast<size_t>(col)] = std::move(value);
}

// A negative count becomes 0. The grid grows to count + 1 entries because row 0 is held as well,
// and it never shrinks here: lowering the count leaves the cells of later rows in place.
void SettingsTable::SetCount(int count)
{
    count_ = std::max(0, count);
    if (count_ >= static_cast<int>(rows_.size())) rows_.resize(static_cast<size_t>(count_) + 1);
}

// The grid is rebuilt to the current count, so a caller that wants an empty table sets the count
// to 0 first; otherwise the old number of empty rows remains. The refused lines go too, since
// their row numbers refer to the content just dropped.
void SettingsTable::ClearCells()
{
    rows_.assign(static_cast<size_t>(count_) + 1, {});
    refused_.clear();
}

const RefusedLine* SettingsTable::RefusedRow(int row) const
{
    // An uncounted entry with the same number only follows that row, which was itself read
    // normally, so it must not match.
    for (const RefusedLine& l : refused_)
        if (l.counted && l.row == row) return &l;
    return nullptr;
}

void SettingsTable::DropRefusedRow(int row)
{
    // Uncounted lines that follow this row stay, so they are still there when the file is written
    // back.
    std::erase_if(refused_, [row](const RefusedLine& l) { return l.counted && l.row == row; });
}

// ---- loader ----------------------------------------------------------------------------------

bool WriteTableFile(const std::filesystem::path& path, const std::vector<std::string_view>& lines)
{
    // The text is joined as UTF-8 and converted once at the end. An empty list writes an empty
    // file.
    std::string text;
    for (std::string_view l : lines) {
        text += l;
        text += "\r\n";
    }
    return WriteFileAtomic(path, ToCp932(text));
}

bool WriteTableLines(const std::filesystem::path& path, const std::vector<TableFileLine>& lines)
{
    std::string bytes;
    for (const TableFileLine& l : lines) {
        // Converted line by line because raw lines are already in the file's own bytes; passing
        // them through ToCp932 would treat them as UTF-8 and change them.
        bytes += l.raw ? l.text : ToCp932(l.text);
        bytes += "\r\n";
    }
    return WriteFileAtomic(path, bytes);
}

void LoadTable(SettingsTable& table, const TableRule& rule, const std::filesystem::path& folder,
               const TableEvents& events)
{
    std::filesystem::path path = folder / std::string(rule.fileName);
    std::vector<FileLine> lines;
    ReadOutcome outcome = ReadLines(path, lines);
    if (outcome == ReadOutcome::Missing) {
        // Most of these files are optional (a site without a target keeps no table for it), so a
        // missing one is normal and leaves no line in the log at every start.
        switch (rule.missing) {
        case MissingFile::KeepCount:
            // A table that counted 12 rows still counts 12 afterwards, all reading as "". On a
            // table never loaded the count is 0.
            table.ClearCells();
            return;
        case MissingFile::ZeroCount:
            // Before ClearCells, which sizes the grid by the count.
            table.SetCount(0);
            table.ClearCells();
            return;
        case MissingFile::WriteDefault:
            // The default rows are loaded even when the file cannot be written; the next load
            // tries to write it again.
            if (!WriteTableFile(path, rule.defaultLines))
                Log(events, "設定ファイルを作成できません " + path.string());
            // Built in the same form as lines read from a file, comment flag included, so the
            // default heading line is skipped by the same rule. Control then leaves the switch and
            // goes on to the common store step.
            for (std::string_view l : rule.defaultLines) lines.push_back({std::string(l), {}, IsComment(l)});
            break;
        }
    } else if (outcome == ReadOutcome::Unreadable) {
        Log(events, "設定ファイルを読めません " + path.string());
        // An unreadable file empties the table whatever the rule says about missing files, so no
        // rows of an earlier load remain in use.
        table.SetCount(0);
        table.ClearCells();
        return;
    }
    table.SetCount(0);
    table.ClearCells();
    StoreLines(table, rule, lines, SplitComma, path, events, true);
}

// Quotes are counted from the start of the text, and an odd count means inside quotes: a,"b,c",d
// becomes a:"b,c":d. A doubled quote adds two and so leaves the state as it was.
std::string CommaToColon(std::string_view text)
{
    std::string out(text);
    int quotes = 0;
    for (char& c : out) {
        if (c == '"') ++quotes;
        else if (c == ',' && quotes % 2 == 0) c = ':';
    }
    return out;
}

std::vector<std::string> SplitCsvLine(std::string_view line)
{
    // Starts with one field, so an empty line gives one empty field and a trailing comma gives an
    // empty last one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') {
                // Only inside quotes does a pair stand for one quote: "a,""b""",c gives the fields
                // a,"b" and c. The second quote is stepped over so that it does not close the
                // field.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    fields.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            // A quote may also open in the middle of a field: a"b,c"d is the single field ab,cd.
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// ---- rules -----------------------------------------------------------------------------------

namespace table_rules {
namespace {
// Sets what every rule states; countCap and defaultLines keep their defaults, and the rules that
// need them add them afterwards.
TableRule Rule(std::string_view file, int first, int fields, bool comment, bool blank, MissingFile missing,
               int maxRows)
{
    TableRule r;
    r.fileName = file;
    r.firstColumn = first;
    r.fields = fields;
    r.skipComment = comment;
    r.skipBlank = blank;
    r.missing = missing;
    r.maxRows = maxRows;
    return r;
}

std::vector<std::string_view> NameDefaults(const std::vector<std::string_view>& names, std::string_view tail)
{
    // Lines "name,name<tail>" after the comment line; kept alive in a static store per table.
    // (a deque never moves its elements, so the views stay valid).
    static std::deque<std::string> store;
    // The first line begins with "'", so it is written to the file as a heading but never becomes
    // a row.
    std::vector<std::string_view> lines{"'検査名,QZ_Base検査名"};
    for (std::string_view n : names) {
        // An empty tail gives "name,name"; the tail ",,,,," adds five more empty fields after the
        // second name.
        store.push_back(std::string(n) + "," + std::string(n) + std::string(tail));
        lines.push_back(store.back());
    }
    return lines;
}
} // namespace

// Each rule is built at the first call and lives until the program ends, so callers may keep the
// reference. The two numbers after the file name are the first column and the fields kept: here
// columns 0 to 15.
const TableRule& Kijyun() { static const TableRule r = Rule("QZ_KIJYUN.DAT", 0, 16, true, false, MissingFile::KeepCount, 1000); return r; }
const TableRule& Henkan() { static const TableRule r = Rule("QZ_HENKAN.DAT", 0, 5, true, false, MissingFile::KeepCount, 1000); return r; }
const TableRule& NdHenkan() { static const TableRule r = Rule("QZ_NDHENKAN.DAT", 0, 7, true, false, MissingFile::ZeroCount, 1000); return r; }
const TableRule& Entry()
{
    static const TableRule r = [] {
        TableRule e = Rule("QZ_ENTRY.DAT", 0, 4, true, false, MissingFile::KeepCount, 1000);
        // Up to 1000 rows are stored but at most 80 are counted.
        e.countCap = 80;
        return e;
    }();
    return r;
}
const TableRule& Glu() { static const TableRule r = Rule("QZ_GLU.DAT", 0, 2, true, false, MissingFile::KeepCount, 1000); return r; }
const TableRule& OutData() { static const TableRule r = Rule("QZ_OUTDATA.DAT", 0, 11, true, true, MissingFile::ZeroCount, 1000); return r; }
const TableRule& SimaChart() { static const TableRule r = Rule("QZ_SIMACHART.DAT", 0, 101, true, true, MissingFile::ZeroCount, 1000); return r; }
const TableRule& SendOther() { static const TableRule r = Rule("QZ_SENDOTHER.DAT", 0, 101, true, true, MissingFile::ZeroCount, 1000); return r; }
const TableRule& Komoku2380()
{
    static const TableRule r = [] {
        // First column 1 with two fields: the name lands in columns 1 and 2, and column 0 stays
        // free. The default lines are made once, together with the rule.
        TableRule t = Rule("QZ_KENSAKOMOKU2380.DAT", 1, 2, true, false, MissingFile::WriteDefault, 100);
        t.defaultLines = NameDefaults(builtin::Jdome2380Names(), "");
        return t;
    }();
    return r;
}
const TableRule& Komoku9080()
{
    static const TableRule r = [] {
        TableRule t = Rule("QZ_KENSAKOMOKU9080.DAT", 1, 32, true, false, MissingFile::WriteDefault, 100);
        t.defaultLines = NameDefaults(builtin::HealthCheck9080Names(), ",,,,,");
        return t;
    }();
    return r;
}
const TableRule& Option9080() { static const TableRule r = Rule("QZ_OPTION9080.DAT", 1, 3, true, true, MissingFile::ZeroCount, 200); return r; }
const TableRule& SeqList() { static const TableRule r = Rule("QZ_SEQ.DAT", 1, 2, true, true, MissingFile::ZeroCount, 200); return r; }
// Neither comments nor blank lines are skipped, so every line up to the limit takes a row and row
// numbers equal line numbers. The Hitachi and Yuyama rules do the same.
const TableRule& Option0670() { static const TableRule r = Rule("QZ_OPTION0670.DAT", 1, 2, false, false, MissingFile::ZeroCount, 200); return r; }
const TableRule& OrderToshiba() { static const TableRule r = Rule("QZ_ORDER_TOSHIBA.DAT", 1, 3, true, true, MissingFile::ZeroCount, 500); return r; }
const TableRule& OrderHitachi() { static const TableRule r = Rule("QZ_ORDER_HITACHI.DAT", 1, 3, false, false, MissingFile::ZeroCount, 500); return r; }
const TableRule& OrderYuyama() { static const TableRule r = Rule("QZ_ORDER_YUYAMA.DAT", 1, 3, false, false, MissingFile::ZeroCount, 500); return r; }
const TableRule& OrderDyna() { static const TableRule r = Rule("QZ_ORDER_DYNA.DAT", 1, 4, true, false, MissingFile::ZeroCount, 500); return r; }
const TableRule& OrderRacco() { static const TableRule r = Rule("QZ_ORDER_RACCO.DAT", 1, 6, true, false, MissingFile::ZeroCount, 500); return r; }
} // namespace table_rules

// ---- SettingsTables --------------------------------------------------------------------------

SettingsTables::SettingsTables(std::filesystem::path dataFolder, TableEvents events)
    : folder_(std::move(dataFolder)), events_(std::move(events))
{
}

// The folder and the callbacks are taken at each call, so setDataFolder and setEvents affect only
// later loads.
void SettingsTables::Load(SettingsTable& table, const TableRule& rule)
{
    LoadTable(table, rule, folder_, events_);
}

void SettingsTables::KijyunRead() { Load(KijyunData, table_rules::Kijyun()); }

// Nothing is cleared, so calling it twice with one file appends its rows twice. The rule's 1000
// rows are a limit for the whole table, including those already loaded.
void SettingsTables::KijyunSplit(const std::filesystem::path& file)
{
    std::vector<FileLine> lines;
    ReadOutcome outcome = ReadLines(file, lines);
    if (outcome == ReadOutcome::Unreadable) Log(events_, "初期データを読めません " + file.string());
    // A missing file is passed over without a log line, and in both failure cases KijyunData stays
    // as it was.
    if (outcome != ReadOutcome::Read) return;
    // A comma inside double quotes is text; every colon separates, and every double quote goes.
    // A line that cannot be read is an empty row here too; its bytes are not kept, for they are
    // no line of the reference table's own form.
    StoreLines(KijyunData, table_rules::Kijyun(), lines, [](const std::string& l) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (char c : l) {
            // Quotes only switch the state and are dropped, so unlike in SplitCsvLine a doubled
            // quote adds nothing. The line "A,B",5:6 gives A,B then 5 then 6.
            if (c == '"') quoted = !quoted;
            else if (c == ':' || (c == ',' && !quoted)) fields.emplace_back();
            else fields.back() += c;
        }
        return fields;
    }, file, events_, false);
}

void SettingsTables::HenkanRead() { Load(HenkanData, table_rules::Henkan()); }
void SettingsTables::NdHenkanRead() { Load(NdHenkanData, table_rules::NdHenkan()); }
void SettingsTables::EntryRead() { Load(EntryData, table_rules::Entry()); }
void SettingsTables::GluRead() { Load(GluData, table_rules::Glu()); }
void SettingsTables::OutDataRead() { Load(OutData, table_rules::OutData()); }
void SettingsTables::SimaChartRead() { Load(SimaChartData, table_rules::SimaChart()); }
void SettingsTables::SendOtherRead() { Load(SendOtherData, table_rules::SendOther()); }

int SettingsTables::OutDataCheck(std::string_view kind, std::string_view code) const
{
    // Compares whole cells, which were trimmed on loading, so the arguments must come without
    // surrounding blanks. With OutData not loaded the count is 0 and so is the result.
    for (int r = 1; r <= OutData.Count(); ++r)
        if (OutData.Cell(r, 0) == kind && OutData.Cell(r, 1) == code) return 1;
    return 0;
}

void SettingsTables::NyouKomokuSet()
{
    const auto& items = builtin::UrineItems();
    // Entry i of the built-in list becomes row i + 1, as row 0 is never counted.
    NyouKomokuData.SetCount(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        NyouKomokuData.SetCell(row, 0, std::string(items[i].code));
        NyouKomokuData.SetCell(row, 1, std::string(items[i].name));
        NyouKomokuData.SetCell(row, 2, std::string(items[i].flag));
    }
}

// Needs NyouKomokuSet to have run; with a count of 0 every item gives 0. The first row matching
// both code and name decides, by its flag in column 2.
int SettingsTables::NyouKomokuKind(std::string_view instrumentCode, std::string_view itemName) const
{
    for (int r = 1; r <= NyouKomokuData.Count(); ++r)
        if (NyouKomokuData.Cell(r, 0) == instrumentCode && NyouKomokuData.Cell(r, 1) == itemName)
            return NyouKomokuData.Cell(r, 2) == "1" ? 2 : 1;
    return 0;
}

namespace {
// Null marks a code without such a file; both callers test for it before building a path.
const char* KensaKomokuFile(std::string_view code)
{
    if (code == "2360") return "QZ_KENSAKOMOKU.DAT";
    if (code == "2990") return "QZ_KENSAKOMOKU2990.DAT";
    if (code == "3000") return "QZ_KENSAKOMOKU3000.DAT";
    return nullptr;
}
} // namespace

void SettingsTables::KensaKomokuCheck(std::string_view instrumentCode)
{
    const char* file = KensaKomokuFile(instrumentCode);
    if (!file) return;
    std::error_code ec;
    // An existing file is left alone whatever it holds, because users may have edited it.
    if (std::filesystem::exists(folder_ / file, ec)) return;
    KensaKomokuDefaultWrite(instrumentCode);
}

// Writes without looking for an existing file, which it replaces; KensaKomokuCheck is the caller
// that looks first. False means an unknown code or a failed write, and only the failed write is
// logged.
bool SettingsTables::KensaKomokuDefaultWrite(std::string_view instrumentCode)
{
    const char* file = KensaKomokuFile(instrumentCode);
    if (!file) return false;
    std::vector<std::string> store{"'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)"};
    std::string code(instrumentCode);
    auto line = [&](int row, int testCode, std::string_view name) {
        char num[8];
        // The last column is the instrument code followed by ten times the row, at least three
        // digits: for 2360, row 3 ends in 2360030 and row 12 in 2360120.
        std::snprintf(num, sizeof num, "%03d", 10 * row);
        store.push_back(code + "," + std::to_string(testCode) + "," + std::string(name) + "," + code + num);
    };
    if (instrumentCode == "2360") {
        const auto& names = builtin::KensaKomoku2360Names();
        // For 2360 the test code is simply the running number; the other two instruments take it
        // from the built-in list, which they share, and differ in file name and code.
        for (size_t i = 0; i < names.size(); ++i) line(static_cast<int>(i) + 1, static_cast<int>(i) + 1, names[i]);
    } else {
        const auto& items = builtin::KensaKomoku2990Items();
        for (size_t i = 0; i < items.size(); ++i) line(static_cast<int>(i) + 1, items[i].testCode, items[i].name);
    }
    // Views are taken only once `store` is complete, since a later push_back could move the
    // strings they point to.
    std::vector<std::string_view> lines(store.begin(), store.end());
    bool ok = WriteTableFile(folder_ / file, lines);
    if (!ok) Log(events_, std::string("設定ファイルを作成できません ") + (folder_ / file).string());
    return ok;
}

void SettingsTables::KensaKomoku2380Read() { Load(Komoku2380Table, table_rules::Komoku2380()); }
void SettingsTables::KensaKomoku9080Read() { Load(Komoku9080Table, table_rules::Komoku9080()); }
void SettingsTables::Option9080Read() { Load(Option9080Table, table_rules::Option9080()); }

// Reads the file on its own instead of through LoadTable, because it counts every line and turns
// the second field into a number for SeqPosition.
void SettingsTables::SeqCheck()
{
    std::filesystem::path path = folder_ / "QZ_SEQ.DAT";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::vector<std::string> store{"'検査コード,順番"};
        for (size_t i = 0; i < kSeqFieldNames.size(); ++i)
            store.push_back(std::string(kSeqFieldNames[i]) + "," + std::to_string(i + 1));
        std::vector<std::string_view> lines(store.begin(), store.end());
        if (!WriteTableFile(path, lines)) Log(events_, "設定ファイルを作成できません " + path.string());
    }
    // Reset before the first possible return, so a failed read leaves 0 and not the count of an
    // earlier call.
    SeqCount = 0;
    std::vector<FileLine> lines;
    ReadOutcome outcome = ReadLines(path, lines);
    if (outcome == ReadOutcome::Unreadable) Log(events_, "設定ファイルを読めません " + path.string());
    if (outcome != ReadOutcome::Read) return;
    int n = 0;
    for (const FileLine& line : lines) {
        // At most 100 lines are looked at, so SeqCount never exceeds 100.
        if (n >= 100) break;
        ++n;  // every line counts, comment and blank lines included
        if (!line.text) {
            // A line that cannot be read names no field.
            LogRefused(events_, n, path);
            continue;
        }
        std::vector<std::string> fields = Split(*line.text, ',');
        std::string name = Trim(fields[0]);
        std::string pos = fields.size() > 1 ? Trim(fields[1]) : std::string();
        for (size_t i = 0; i < kSeqFieldNames.size(); ++i) {
            // Names must match exactly. The heading line keeps its "'" in the first field and so
            // matches none, as does a blank line; such lines are counted but set nothing.
            if (name != kSeqFieldNames[i]) continue;
            std::optional<int> value = IsNumeric(pos) ? RoundToEven(Val(pos)) : std::nullopt;
            // Positions are stored in 16 bits, so 40000 is reported just like a text that is no
            // number.
            if (!value || *value < INT16_MIN || *value > INT16_MAX) {
                if (events_.message) events_.message(name + "順番が数字でない。");
                // Stops the whole load: positions from earlier lines stay set, later lines are not
                // read and SeqCount remains 0.
                return;
            }
            SeqPosition[i] = static_cast<std::int16_t>(*value);
            break;
        }
    }
    SeqCount = n;
}

// Loads the same file as SeqCheck, but as text rows into SeqList, without comment and blank lines;
// it neither creates the file nor touches SeqPosition.
void SettingsTables::SeqRead() { Load(SeqList, table_rules::SeqList()); }
void SettingsTables::Option0670Read() { Load(Option0670Table, table_rules::Option0670()); }
void SettingsTables::OrderToshibaRead() { Load(OrderToshibaTable, table_rules::OrderToshiba()); }
void SettingsTables::OrderHitachiRead() { Load(OrderHitachiTable, table_rules::OrderHitachi()); }
void SettingsTables::OrderYuyamaRead() { Load(OrderYuyamaTable, table_rules::OrderYuyama()); }
void SettingsTables::OrderDynaRead() { Load(OrderDynaTable, table_rules::OrderDyna()); }
void SettingsTables::OrderRaccoRead() { Load(OrderRaccoTable, table_rules::OrderRacco()); }

// Settings must be filled and the data folder set before this call, as they decide which files are
// read. The result depends only on the slots, not on whether a load succeeded.
bool SettingsTables::LoadAtStart(const Settings& settings)
{
    bool jdome = false;
    for (int slot = 1; slot <= 10; ++slot) {
        // The slots are the sections MC1 to MC10. A code held by two slots runs its load twice,
        // and the second run reads the same file again.
        std::string mcd = settings.Get("MC" + std::to_string(slot), "Mcd");
        if (mcd == "0670") Option0670Read();
        else if (mcd == "2360" || mcd == "2990" || mcd == "3000") KensaKomokuCheck(mcd);
        else if (mcd == "9017" || mcd == "9018") SeqCheck();
        else if (mcd == "2380") {
            jdome = true;
            KensaKomoku2380Read();
        }
    }
    if (settings.Get("TOSHIBA", "Order") == "1") OrderToshibaRead();
    if (settings.Get("HITACHI", "Order") == "1") OrderHitachiRead();
    if (settings.Get("YUYAMA", "Order") == "1") OrderYuyamaRead();
    if (settings.Get("DYNA", "Order") == "1") OrderDynaRead();
    if (settings.Get("RACCO", "Order") == "1") OrderRaccoRead();

    KijyunRead();
    HenkanRead();
    if (settings.Get("NDSoft", "Output") == "1") NdHenkanRead();
    // The rule keeps the count when the file is missing, so without this reset an earlier count
    // would survive; it also makes the table count no rows when the switch is off. GluData is
    // reset for the same reason.
    EntryData.SetCount(0);
    if (settings.Get("User", "Entry") == "1") EntryRead();
    // With the switch off the count of 0 makes NyouKomokuKind answer 0 for every item.
    NyouKomokuData.SetCount(0);
    if (settings.Get("User", "NyouHantei") == "1") NyouKomokuSet();
    if (settings.Get("SimaChart", "Output") == "1") SimaChartRead();
    std::error_code ec;
    // This table depends on its file being there and not on a switch; without the file OutData
    // stays as it was.
    if (std::filesystem::exists(folder_ / "QZ_OUTDATA.DAT", ec)) OutDataRead();
    SendOtherData.SetCount(0);
    if (settings.Get("User", "SendOther") == "1") SendOtherRead();
    GluData.SetCount(0);
    if (settings.Get("User", "KensaGlu") == "1") GluRead();
    return jdome;
}

} // namespace qz
