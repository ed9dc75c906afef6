#pragma once
// The settings tables QZ_*.DAT of the main program, loaded into one context object at start.
// Every table is read by one loader; what differs between the files (stored columns, comment and
// blank-line rules, what a missing file means, row limit, built-in default content) is data in a
// TableRule. Files are CP932 text, one row per line, fields split at every "," and trimmed.
// The bytes are split at line ends first and each line is decoded checked: a line with a byte
// that does not decode gives no cells (it takes its place as a row would, or is passed over as a
// blank line is), is logged with its line number and is kept raw in the table, so that the
// editors write it back as it was.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class Settings;

// A line of a table file that the loader could not read (a byte in it does not decode): none of
// its text is in the cells. `counted`: it became row `row`, an empty row; otherwise (a table that
// skips blank lines) it is no row and follows row `row` (0: before the first). `bytes` is the
// line as the file holds it, without its end.
struct RefusedLine {
    int row = 0;
    bool counted = true;
    std::string bytes;
};

// A grid of text cells; rows are numbered from 1 (row 0 stays empty). Any cell outside what is
// stored reads as "", so a reader can never run off the table.
class SettingsTable {
public:
    int Count() const { return count_; }
    const std::string& Cell(int row, int col) const;
    // For the table editors (values and their delete marks) and the loaders.
    void SetCell(int row, int col, std::string value);
    void SetCount(int count);
    // Empties every cell and forgets the refused lines; the count stays.
    void ClearCells();
    // Rows held (at least Count()).
    int RowsHeld() const { return static_cast<int>(rows_.size()) - 1; }

    // The lines of the file the table was loaded from that could not be read, in file order.
    const std::vector<RefusedLine>& Refused() const { return refused_; }
    void AddRefused(RefusedLine line) { refused_.push_back(std::move(line)); }
    // The refused line that became `row` (null: the row was read, or is no refused line's).
    const RefusedLine* RefusedRow(int row) const;
    // The row no longer stands for its refused line (an editor put values into it).
    void DropRefusedRow(int row);

private:
    std::vector<std::vector<std::string>> rows_{1};
    int count_ = 0;
    std::vector<RefusedLine> refused_;
};

enum class MissingFile {
    KeepCount,     // table emptied, count unchanged
    ZeroCount,     // table emptied, count 0
    WriteDefault,  // default file written, default rows loaded
};

struct TableRule {
    std::string_view fileName;
    int firstColumn = 0;        // column that receives the line's first field
    int fields = 1;             // fields kept from each line
    bool skipComment = true;    // a line whose very first character is "'" is no row
    bool skipBlank = false;     // a line that is empty or blanks only is no row
    MissingFile missing = MissingFile::KeepCount;
    int maxRows = 1000;         // rows stored; the count never goes past them
    int countCap = 0;           // a lower cap on the count (rows past it stay stored), 0: none
    std::vector<std::string_view> defaultLines;  // written (and loaded) when missing and WriteDefault
};

// Where loaders report: log lines for unreadable files and lines, and the message box that a malformed
// column-order file shows (titled with the program name).
struct TableEvents {
    std::function<void(const std::string&)> log;
    std::function<void(const std::string&)> message;
};

// Loads `table` from folder/rule.fileName by the rule. A missing file gives the rule's result and
// a log line; a file that exists but cannot be read leaves an empty table with count 0 and a log
// line.
void LoadTable(SettingsTable& table, const TableRule& rule, const std::filesystem::path& folder,
               const TableEvents& events = {});
// Writes `lines` (UTF-8) as a CP932 file with CR LF endings, atomically. False on failure.
bool WriteTableFile(const std::filesystem::path& path, const std::vector<std::string_view>& lines);
// A line to write: UTF-8 text, or (raw) the bytes of a refused line, written as they are.
struct TableFileLine {
    std::string text;
    bool raw = false;
};
bool WriteTableLines(const std::filesystem::path& path, const std::vector<TableFileLine>& lines);

// Every comma outside double quotes becomes ":" (quotes stay).
std::string CommaToColon(std::string_view text);
// One CSV line split into fields: a field in double quotes may hold commas, and "" in it is one
// quote; an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCsvLine(std::string_view line);

// The fifteen fields of the column-order file, in the order they are compared.
inline constexpr std::array<std::string_view, 15> kSeqFieldNames = {
    "検査日", "カルテID", "氏名カナ", "性別", "検査コード", "検査名", "異常値情報", "正常値下限",
    "正常値上限", "透析前後", "検査値", "単位", "会社名", "オーダ番号", "検査時間"};

class SettingsTables {
public:
    SettingsTables() = default;
    explicit SettingsTables(std::filesystem::path dataFolder, TableEvents events = {});
    void setDataFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    const std::filesystem::path& dataFolder() const { return folder_; }
    void setEvents(TableEvents events) { events_ = std::move(events); }

    // Reference ranges, conversions, manual entry, glucose, output items.
    SettingsTable KijyunData, HenkanData, NdHenkanData, EntryData, GluData;
    SettingsTable OutData, SimaChartData, SendOtherData;
    SettingsTable NyouKomokuData;
    SettingsTable Komoku2380Table, Komoku9080Table, Option9080Table;
    SettingsTable SeqList;
    SettingsTable Option0670Table, OrderToshibaTable, OrderHitachiTable, OrderYuyamaTable;
    SettingsTable OrderDynaTable, OrderRaccoTable;
    // Column order: position of each field of kSeqFieldNames (0: not given), and the number of
    // lines the last SeqCheck read.
    std::array<std::int16_t, 15> SeqPosition{};
    int SeqCount = 0;

    void KijyunRead();
    // Appends the rows of an instrument's initial-data file (quoted CSV) to KijyunData.
    void KijyunSplit(const std::filesystem::path& file);
    void HenkanRead();
    void NdHenkanRead();
    void EntryRead();
    void GluRead();
    void OutDataRead();
    void SimaChartRead();
    void SendOtherRead();
    // 1 when a row of OutData has this kind (column 0) and code (column 1), else 0.
    int OutDataCheck(std::string_view kind, std::string_view code) const;

    // The built-in qualitative urine item names.
    void NyouKomokuSet();
    // 0: not a qualitative item of that instrument, 2: its urobilinogen item, 1: another one.
    int NyouKomokuKind(std::string_view instrumentCode, std::string_view itemName) const;

    // Creates the item-code table of 2360, 2990 or 3000 with its default content when missing.
    void KensaKomokuCheck(std::string_view instrumentCode);
    bool KensaKomokuDefaultWrite(std::string_view instrumentCode);

    void KensaKomoku2380Read();
    void KensaKomoku9080Read();
    void Option9080Read();

    // Creates QZ_SEQ.DAT with the standard order when missing, then loads the positions.
    void SeqCheck();
    void SeqRead();

    void Option0670Read();
    void OrderToshibaRead();
    void OrderHitachiRead();
    void OrderYuyamaRead();
    void OrderDynaRead();
    void OrderRaccoRead();

    // The start-up's loads in their order: the per-slot tables (by each slot's instrument code),
    // the order-code maps whose `Order` flag is "1", then the general tables by their switches.
    // Returns true when a slot holds the J-DOME code 2380 (the window then shows its entry button).
    bool LoadAtStart(const Settings& settings);

private:
    void Load(SettingsTable& table, const TableRule& rule);

    std::filesystem::path folder_;
    TableEvents events_;
};

// Rules of each file, for the editors that rewrite them.
namespace table_rules {
const TableRule& Kijyun();
const TableRule& Henkan();
const TableRule& NdHenkan();
const TableRule& Entry();
const TableRule& Glu();
const TableRule& OutData();
const TableRule& SimaChart();
const TableRule& SendOther();
const TableRule& Komoku2380();
const TableRule& Komoku9080();
const TableRule& Option9080();
const TableRule& SeqList();
const TableRule& Option0670();
const TableRule& OrderToshiba();
const TableRule& OrderHitachi();
const TableRule& OrderYuyama();
const TableRule& OrderDyna();
const TableRule& OrderRacco();
} // namespace table_rules

// Built-in data.
namespace builtin {
struct UrineItem { std::string_view code, name, flag; };
const std::vector<UrineItem>& UrineItems();                 // 130 rows
const std::vector<std::string_view>& KensaKomoku2360Names(); // 76 names
struct ItemCode { int testCode; std::string_view name; };
const std::vector<ItemCode>& KensaKomoku2990Items();          // 37 rows, also for 3000
const std::vector<std::string_view>& Jdome2380Names();       // 14 names
const std::vector<std::string_view>& HealthCheck9080Names(); // 42 names
// The item-code file of 1610 as written when it is missing: a comment line and 131 rows.
const std::vector<std::string_view>& Komoku1610File();
} // namespace builtin

} // namespace qz
