/*
 * Keeps the rows of instrument settings as text cells and moves them between the settings and the
 * window. Load fills the rows; edit, addInstrument, reset and clearAll change them and mark the
 * table changed; Save runs InputItemCheck, asks for confirmation, turns the rows into entries with
 * SaveEntries and writes them in one go. The constant tables drive this: column to key, column to
 * instrument codes, a new slot's values and the order of the written keys. InputItemCheck also
 * rewrites cells, so it has to run before the entries are built.
 */
#include "main/settings/KikiSlotTable.h"

#include "base/foundation/Settings.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"
#include "main/settings/SlotRules.h"

#include <algorithm>
#include <initializer_list>
#include <map>

namespace qz::settings {

namespace {

// Indexed by Col, so both lists must keep the same order: a key inserted in only one of them
// shifts the later columns onto wrong keys. "OutPtn" stands at three neighbouring places because
// the three output-format columns share one key; Load and SaveEntries handle those columns apart
// from the rest.
constexpr std::array<std::string_view, ColCount> kKeys = {
    "", "Mcd", "FullName", "Port", "BaudRate", "DataBits", "Parity", "StopBits", "Handshake", "TimeOut",
    "Delimiter", "DispLay", "Connect", "IDEntry", "OutSend", "InData", "LaboOut", "Log", "Name", "Print",
    "PDevice", "AddEntry", "AddName", "OutMode", "HbA1c", "Tani", "Interval", "Tusin", "CrpName", "Name2",
    "Wav", "WavFile", "OrderKey", "OrderPT", "OrderPath", "Path2", "OutPtn", "OutPtn", "OutPtn", "OutIP",
    "LocalIP", "LocalPort", "RemoteIP", "RemotePort", "TCPIP", "TCPIP_Use", "AddEntry2", "AddName2", "Kaisya", "InPtn",
    "LotPtn", "DataCnt", "ComWait", "OrderXS", "Protocol", "OrderPathRosyu", "RefrecsHz", "RefrecsShigeki", "OrderPT2", "OrderPath2",
    "OrderKey2", "Comment", "FT01Format", "FileDelete", "MeisaiOut", "MostCSV", "EyeFormat", "OutIngaiPath",
};

using Codes = std::initializer_list<std::string_view>;

// Codes are compared as exact text: "70" does not match "0070".
bool CodeIn(std::string_view code, Codes codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Takes a named array such as kFolderCodes, which does not convert to an initializer_list.
template <std::size_t N>
bool CodeIn(std::string_view code, const std::string_view (&codes)[N])
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The columns that only some instruments have, with their codes. OutIP is not among them: only
// code 1190 shows it, but the save writes its cell for every slot in use, so every slot reads it and
// writes back what its section holds.
struct CodeColumn {
    int col;
    Codes codes;
};
// The braced lists live as long as this table because each Codes member is initialised in place;
// one copied from a temporary list would dangle. A new column for particular instruments also
// needs its entry in kSaveKeys to be written and in kAddValues to get a starting value.
const CodeColumn kCodeColumns[] = {
    {Kaisya, {"9015", "9016"}},
    {InPtn, {"1910"}},
    {LotPtn, {"1030"}},
    {DataCnt, {"1460"}},
    {ComWait, {"1110", "1330", "1780"}},
    {OrderXS, {"0980", "1160", "1190", "1730", "2190"}},
    {Protocol, {"2050"}},
    {OrderPathRosyu, {"2190", "2200"}},
    {RefrecsHz, {"0070"}},
    {RefrecsShigeki, {"0070"}},
    {Comment, {"2580", "2850"}},
    {FT01Format, {"2620"}},
    {FileDelete, {"1040", "1045", "2650"}},
    {MeisaiOut, {"2210", "2630", "2640", "2670", "2700", "2750", "2920"}},
    {MostCSV, {"2800"}},
    {EyeFormat, {"3060"}},
    {OutIngaiPath, {"9017", "9018"}},
};

// nullptr means the column is not tied to particular instruments. The OutPtn columns give nullptr
// too, so callers deal with those before they ask here.
const Codes* CodesOf(int col)
{
    for (const CodeColumn& c : kCodeColumns)
        if (c.col == col) return &c.codes;
    return nullptr;
}

// The OutPtn column an instrument uses; 0 when it has none.
int OutPtnColumn(std::string_view code)
{
    if (CodeIn(code, {"1020", "2675", "2740"})) return OutPtnPdfJpg;
    if (code == "1450") return OutPtnCsvJpgPdf;
    if (code == "1490") return OutPtnCsvTxt;
    // Column 0 is the in-use mark and can never be an output column, so callers can test the
    // result as a condition.
    return 0;
}

// A new slot's cells: a master field (index of db::KensaInitRow) or a fixed value.
struct AddValue {
    int col;
    // As 0 selects `fixed`, field 0 of the master row cannot serve as a source.
    int master;  // 0: `fixed`
    const char* fixed;
};
// InUse and Mcd have no entry because addInstrument sets them itself. The master fields do not
// follow the column order: StopBits takes field 5 and Parity field 6, and OrderKey and OrderKey2
// both take field 12. Columns of other instruments get their defaults as well; SaveEntries later
// decides by the code which cells are written.
const AddValue kAddValues[] = {
    {FullName, 1, ""}, {Port, 2, ""}, {BaudRate, 3, ""}, {DataBits, 4, ""}, {Parity, 6, ""},
    {StopBits, 5, ""}, {Handshake, 7, ""}, {TimeOut, 8, ""}, {Delimiter, 0, "0"}, {DispLay, 0, "0"},
    {Connect, 14, ""}, {IDEntry, 11, ""}, {OutSend, 0, "0"}, {InData, 16, ""}, {LaboOut, 0, "0"},
    {Log, 0, "1"}, {Name, 13, ""}, {Print, 0, "0"}, {PDevice, 0, ""}, {AddEntry, 0, "0"},
    {AddName, 0, ""}, {OutMode, 0, "0"}, {HbA1c, 0, "1"}, {Tani, 0, "0"}, {Interval, 15, ""},
    {Tusin, 0, "1"}, {CrpName, 0, ""}, {Name2, 0, ""}, {Wav, 0, "0"}, {WavFile, 0, ""},
    {OrderKey, 12, ""}, {OrderPT, 0, "0"}, {OrderPath, 0, ""}, {Path2, 0, ""}, {OutPtnPdfJpg, 0, "0"},
    {OutPtnCsvJpgPdf, 0, "0"}, {OutPtnCsvTxt, 0, "0"}, {OutIP, 0, "0"}, {LocalIP, 17, ""},
    {LocalPort, 18, ""}, {RemoteIP, 19, ""}, {RemotePort, 20, ""}, {TCPIP, 21, ""}, {TCPIP_Use, 22, ""},
    {AddEntry2, 0, "0"}, {AddName2, 0, ""}, {Kaisya, 0, ""}, {InPtn, 0, "0"}, {LotPtn, 0, "0"},
    {DataCnt, 0, "18"}, {ComWait, 0, "0"}, {OrderXS, 0, "0"}, {Protocol, 0, "2"}, {OrderPathRosyu, 0, ""},
    {RefrecsHz, 0, "3"}, {RefrecsShigeki, 0, "1"}, {OrderPT2, 0, "0"}, {OrderPath2, 0, ""},
    {OrderKey2, 12, ""}, {Comment, 0, "1"}, {FT01Format, 0, "0"}, {FileDelete, 0, "1"},
    {MeisaiOut, 0, "0"}, {MostCSV, 0, "0"}, {EyeFormat, 0, "0"}, {OutIngaiPath, 0, ""},
};

// The keys of a section in the order the save writes them, with a free slot's value:
// "#" the slot number in four digits, "=" "機器" and the number, "%" the number, nullptr not
// written. OutPtn stands for the column of the slot's instrument.
struct SaveKey {
    int col;
    const char* free;
};
// For free slot 3 the marks give Mcd "0003", FullName and Name "機器3" and Port "3". A nullptr
// concerns free slots only: a slot in use still writes OutIP from its cell.
const SaveKey kSaveKeys[] = {
    {Mcd, "#"}, {FullName, "="}, {Name, "="}, {Port, "%"}, {BaudRate, "9600"}, {DataBits, "8"},
    {Parity, "n"}, {StopBits, "1"}, {Handshake, "N"}, {TimeOut, "100"}, {Delimiter, "0"},
    {IDEntry, "0"}, {DispLay, "0"}, {Connect, "0"}, {OutSend, "0"}, {InData, ""}, {LaboOut, ""},
    {Log, "1"}, {CrpName, ""}, {Name2, ""}, {Print, "0"}, {PDevice, ""}, {AddEntry, "0"},
    {AddName, ""}, {OutMode, "0"}, {HbA1c, "1"}, {Tani, "0"}, {Interval, "0"}, {Tusin, "0"},
    {Wav, "0"}, {WavFile, ""}, {OrderKey, ""}, {OrderPT, "0"}, {OrderPath, ""}, {Path2, ""},
    {OutPtnPdfJpg, nullptr}, {OutIP, nullptr}, {LocalIP, ""}, {LocalPort, ""}, {RemoteIP, ""},
    {RemotePort, ""}, {TCPIP, ""}, {TCPIP_Use, "0"}, {AddEntry2, "0"}, {AddName2, ""},
    {Kaisya, nullptr}, {InPtn, nullptr}, {LotPtn, nullptr}, {DataCnt, nullptr}, {ComWait, nullptr},
    {OrderXS, nullptr}, {Protocol, nullptr}, {OrderPathRosyu, nullptr}, {RefrecsHz, nullptr},
    {RefrecsShigeki, nullptr}, {OrderPT2, "0"}, {OrderPath2, ""}, {OrderKey2, ""}, {Comment, nullptr},
    {FT01Format, nullptr}, {FileDelete, nullptr}, {MeisaiOut, nullptr}, {MostCSV, nullptr},
    {EyeFormat, nullptr}, {OutIngaiPath, nullptr},
};

// Pads with zeros and never cuts: 70 gives "0070", 12345 stays "12345", and -5 gives "-0005"
// because the sign is added after the padding.
std::string Four(long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

// The code as the save writes it: a number in four digits, any other text unchanged.
std::string CodeText(const std::string& cell)
{
    // Gives a numeric code the four-digit spelling used by the code lists above, so "70" is saved
    // as "0070".
    auto n = NumberOf(cell);
    return n ? Four(*n) : cell;
}

std::string SectionOf(int n)
{
    return "MC" + std::to_string(n);
}

bool Blank(std::string_view s)
{
    return Trim(s).empty();
}

// Codes whose instrument writes files into a folder the capture program watches.
const std::string_view kFolderCodes[] = {
    "1020", "1040", "1045", "1450", "1490", "1520", "1570", "1630", "1645", "1721", "1722", "1790",
    "1820", "1850", "1910", "1990", "2120", "2160", "2170", "2190", "2200", "2210", "2260", "2270",
    "2280", "2300", "2310", "2340", "2341", "2351", "2370", "2390", "2470", "2530", "2610", "2630",
    "2640", "2650", "2670", "2675", "2690", "2700", "2710", "2720", "2740", "2750", "2770", "2790",
    "2800", "2820", "2860", "2890", "2920", "2980", "3020", "3060", "3080", "3160", "9011", "9012",
    "9013", "9014", "9015", "9016", "9017", "9018", "9020", "9040", "9050", "9060", "9070", "9090",
    "9990",
};

} // namespace

// The Port is trimmed before it is compared, so " 0 " counts as "0", and a TCPIP_Use that is
// neither empty nor "0" rules the serial line out. Codes 1030, 1410, 2380 and 9998 are named
// separately because kFolderCodes does not hold them.
bool KikiSlotTable::OpensSerialPort(int n) const
{
    if (!inUse(n)) return false;
    const Row& r = row(n);
    const std::string& code = r[Mcd];
    const std::string port = Trim(r[Port]);
    return !port.empty() && port != "0" && (r[TCPIP_Use].empty() || r[TCPIP_Use] == "0") &&
           !CodeIn(code, kFolderCodes) && !CodeIn(code, {"1030", "1410", "9998", "2380"}) && !NetworkSlot(code);
}

namespace {

// Thrown when a value the check reads as a number is none: the column it is in.
struct NotANumber {
    int col;
};

// A number typed in full-width characters reads as one; the half-width tests refuse it afterwards
// with their own message.
long Number(std::string_view s, int col)
{
    // Folding to half width first lets "１２" read as 12. The exception carries the column so that
    // InputItemCheck, which catches it, can name the key; a call outside its try block would let
    // it escape.
    auto n = NumberOf(HalfWidthNumber(s));
    if (!n) throw NotANumber{col};
    return *n;
}

} // namespace

std::string_view KeyOf(int col)
{
    // at() throws std::out_of_range for a column outside the table, a negative one included, since
    // that turns into a very large index.
    return kKeys.at(col);
}

KikiSlotTable::KikiSlotTable(FolderExists folderExists) : folderExists_(std::move(folderExists))
{
    // Calling an empty std::function throws, hence the default.
    if (!folderExists_)
        folderExists_ = [](const std::filesystem::path& p) {
            // The error_code form reports a path that cannot be examined as "no directory" instead
            // of throwing, so the check shows its ordinary message for it.
            std::error_code ec;
            return std::filesystem::is_directory(p, ec);
        };
}

void KikiSlotTable::Load(const qz::Settings& settings)
{
    // Row 0 is cleared as well, and no cell of an earlier load survives in a slot that is free
    // now.
    rows_ = {};
    current_ = 0;
    changed_.clear();
    for (int n = 1; n <= kSlotCount; ++n) {
        Row& r = rows_[n];
        const std::string section = SectionOf(n);
        auto get = [&](int col) { return settings.Get(section, kKeys[col]); };
        const std::string code = get(Mcd);
        // A free slot keeps nothing but its mark. Other values its section may hold are not
        // loaded, and SaveEntries gives the slot placeholders.
        if (!IsConfiguredSlot(code, get(Name))) {
            r[InUse] = "0";
            continue;
        }
        r[InUse] = "1";
        for (int col = Mcd; col < ColCount; ++col) {
            // These three share one key; reading them in this loop would put the same text into
            // all of them.
            if (col >= OutPtnPdfJpg && col <= OutPtnCsvTxt) continue;
            const Codes* codes = CodesOf(col);
            // A cell that belongs to other instruments stays empty even if the section holds a
            // value for it.
            if (!codes || CodeIn(code, *codes)) r[col] = get(col);
        }
        if (int own = OutPtnColumn(code)) {
            // For code 1450 the stored value goes to OutPtnCsvJpgPdf and the other two become "0".
            // For a code without an output column all three stay empty.
            for (int col = OutPtnPdfJpg; col <= OutPtnCsvTxt; ++col) r[col] = "0";
            r[own] = settings.Get(section, "OutPtn");
        }
        // The last configured slot wins: with slots 1, 2 and 5 configured, 5 becomes current.
        current_ = n;
    }
}

void KikiSlotTable::setCurrentSlot(int n)
{
    // A number outside 0..10 leaves the current slot as it was, so current_ is usable as a row
    // index without a further test.
    if (n >= 0 && n <= kSlotCount) current_ = n;
}

// Column 0 is refused because a slot's mark changes only through Load, addInstrument, reset and
// clearAll, which set the other cells along with it.
void KikiSlotTable::edit(int col, std::string value)
{
    // A free slot's cells are dropped by the save: nothing to edit there. A field's edit that changes
    // the cell marks the window changed, so closing asks before it drops the edit.
    if (col <= InUse || col >= ColCount || !inUse(current_)) return;
    std::string& c = rows_[current_][col];
    if (c == value) return;
    c = std::move(value);
    changed_ = "1";
}

int KikiSlotTable::addInstrument(std::string_view code, const std::array<std::string, 51>& master)
{
    // The loop tests the bound first because rows_ ends at index 10. An empty mark counts as free
    // just like "0", so this also works on a table that was never loaded.
    int n = 1;
    while (n <= kSlotCount && rows_[n][InUse] == "1") ++n;
    if (n > kSlotCount) return 0;
    Row& r = rows_[n];
    r = {};
    r[InUse] = "1";
    r[Mcd] = std::string(code);
    // The master fields are read without a bounds test; the highest one kAddValues names is 22,
    // within the 51 of the array.
    for (const AddValue& v : kAddValues) r[v.col] = v.master ? master[v.master] : v.fixed;
    changed_ = "1";
    current_ = n;
    return n;
}

std::pair<int, int> KikiSlotTable::duplicate() const
{
    // The first slot that has a partner is returned, so the same code in slots 2, 5 and 7 gives
    // {2, 5}. An m below n cannot match, because that pair would have been returned when n stood
    // at m. The cells are compared as they stand, without the padding of CodeText.
    for (int n = 1; n <= kSlotCount; ++n) {
        if (!inUse(n)) continue;
        for (int m = 1; m <= kSlotCount; ++m)
            if (m != n && inUse(m) && rows_[m][Mcd] == rows_[n][Mcd]) return {n, m};
    }
    return {0, 0};
}

std::string KikiSlotTable::reset(int n)
{
    // at() rejects a number outside the rows before the unchecked accesses below, and the code is
    // copied before its row is emptied. The table is marked changed even if the slot was free
    // already.
    std::string code = rows_.at(n)[Mcd];
    rows_[n] = {};
    rows_[n][InUse] = "0";
    changed_ = "1";
    return code;
}

void KikiSlotTable::clearAll()
{
    // Starts at 1 because row 0 is no slot. current_ keeps its number, so edits are ignored until
    // an instrument is added or the settings are loaded again.
    for (int n = 1; n <= kSlotCount; ++n) {
        rows_[n] = {};
        rows_[n][InUse] = "0";
    }
    changed_ = "1";
}

// Builds small tests as lambdas over the row and runs them as one && chain: the first failing test
// in written order decides the message, and the later ones do not run. A test may rewrite a cell
// on the way, and that change stays in the table even when a later test fails.
CheckResult KikiSlotTable::InputItemCheck()
{
    for (int n = 1; n <= kSlotCount; ++n) {
        Row& r = rows_[n];
        if (r[InUse] != "1") continue;
        const std::string& code = r[Mcd];
        std::string fault;
        int at = -1;   // the column the failure is about
        // Both fail helpers return false so that they can close a `test || failAt(...)` term. This
        // one leaves `at` alone and suits tests that have set the column beforehand.
        auto fail = [&](std::string_view text) {
            fault = std::string(text);
            return false;
        };
        auto failAt = [&](int col, std::string_view text) {
            at = col;
            return fail(text);
        };
        auto required = [&](int col, std::string_view text) { return !Blank(r[col]) || failAt(col, text); };
        auto exists = [&](int col, std::string_view text) { return folderExists_(r[col]) || failAt(col, text); };
        // Required, an existing folder, then one trailing separator dropped (a root keeps its own).
        auto folder = [&](int col, std::string_view empty, std::string_view missing) {
            if (!required(col, empty) || !exists(col, missing)) return false;
            // "/data/out/" becomes "/data/out". The trimmed text is stored only when a separator
            // was dropped; otherwise the cell keeps the text as typed.
            std::string trimmed = Trim(r[col]);
            if (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) {
                trimmed.pop_back();
                r[col] = trimmed;
            }
            return true;
        };
        auto interval = [&] {
            at = Interval;
            // Filled in before the tests, so an empty interval is never refused.
            if (r[Interval].empty() || r[Interval] == "0") r[Interval] = "10";
            // Full-width digits pass here so that "１０" gets the message about width below, and
            // "abc" the one about digits.
            if (!IsNumeric(r[Interval], NumberForm::AnyWidth)) return fail("】チェック間隔を数字で指定して下さい。");
            if (ZenkakuCheck(r[Interval])) return fail("】チェック間隔は半角で指定してください。");
            return true;
        };
        auto instrumentFolder = [&] {
            return folder(InData, "】機器からの出力フォルダを選択してください。",
                          "】機器からの出力フォルダが存在しておりません。") && interval();
        };
        // Set only for a local port typed in full width: that message opens with the port's name
        // and is shown without the instrument in front.
        bool withoutName = false;
        auto port = [&](int col, std::string_view which) {
            at = col;
            // Empty passes here; the chain tests for it afterwards with messages of their own,
            // once both ports have been checked for form.
            if (r[col].empty()) return true;
            if (!IsNumeric(r[col], NumberForm::AnyWidth)) return fail("】" + std::string(which) + "を数字で指定して下さい。");
            // The range comes before the width: "７００００" is refused as out of range, "７０００" for its
            // width.
            long p = Number(r[col], col);
            if (p < 0 || p > 65535) return fail("】" + std::string(which) + "は0～65535で指定して下さい。");
            if (ZenkakuCheck(r[col])) {
                withoutName = col == LocalPort;
                return fail((withoutName ? "" : "】") + std::string(which) + "は半角で指定してください。");
            }
            return true;
        };
        // An order link's kind that a file of an older version lacks is "0" (none), as the start-up
        // reads it.
        auto orderKind = [&](int col) { return r[col].empty() ? 0L : Number(r[col], col); };
        // A kind of 1 or more needs an existing folder. Below that the path is cleared, so a
        // folder typed for a link that is switched off does not reach the file.
        auto orderLink = [&](int kind, int path, std::string_view empty, std::string_view missing) {
            if (orderKind(kind) >= 1) return required(path, empty) && exists(path, missing);
            r[path].clear();
            return true;
        };
        // The chain has to stay inside this block because Number throws: an empty IDEntry ends the
        // check with result 2, while an empty order kind counts as 0. Codes 9017 and 9018 are also
        // in kFolderCodes, so instrumentFolder has tidied their input folder and interval before
        // their own folder tests run.
        try {
            bool ok = required(Name, "】表示名称を入力してください。")
                && (Number(r[IDEntry], IDEntry) != 4 || CodeIn(code, {"1690", "2010", "0420", "1580", "1120"})
                    || failAt(IDEntry, "】このID入力方法は選択できません。"))
                && (code != "1030" || instrumentFolder())
                && (r[Print] != "1" || required(PDevice, "】プリントデバイスを選択してください。"))
                && (r[AddEntry] != "1" || required(AddName, "】追加項目名称を入力してください。"))
                && (r[Wav] != "1" || required(WavFile, "】サウンドファイルを選択してください。"))
                && (r[IDEntry] != "3" || orderKind(OrderPT) >= 1 || orderKind(OrderPT2) >= 1
                    || failAt(IDEntry, "】ID入力方法をオーダに設定した場合オーダ入力・選択してください。"))
                && orderLink(OrderPT, OrderPath, "】オーダフォルダを入力・選択してください。",
                             "】オーダフォルダが存在しておりません。")
                && orderLink(OrderPT2, OrderPath2, "】オーダフォルダ2を入力・選択してください。",
                             "】オーダフォルダ2が存在しておりません。")
                && (r[AddEntry2] != "1" || required(AddName2, "】追加項目名称2を入力してください。"))
                && (code != "1410"
                    || (folder(InData, "】機器からの出力フォルダを選択してください。",
                               "】機器からの出力フォルダが存在しておりません。")
                        && folder(Path2, "】XMLファイル出力フォルダ(IDEXX用)を選択してください。",
                                  "】XMLファイル出力フォルダ(IDEXX用)が存在しておりません。")))
                && (!CodeIn(code, kFolderCodes)
                    || (instrumentFolder()
                        && (!CodeIn(code, {"9015", "9016"}) || required(Kaisya, "】会社名を入力してください。"))))
                && (!CodeIn(code, {"9017", "9018"})
                    || (required(InData, "】機器からの出力フォルダを選択してください。")
                        && exists(InData, "】機器からの出力フォルダが存在しておりません。")
                        && required(OutIngaiPath, "】QZ_Baseへの出力フォルダを選択してください。")
                        && exists(OutIngaiPath, "】QZ_Baseへの出力フォルダが存在しておりません。")))
                && (r[TCPIP_Use].empty() || r[TCPIP_Use] == "0"
                    || (port(LocalPort, "ローカルポート") && port(RemotePort, "リモートポート")
                        && (!r[LocalIP].empty() || failAt(LocalIP, "】ローカルIPアドレスを入力して下さい。"))
                        && (!r[LocalPort].empty() || failAt(LocalPort, "】ローカルポートを入力して下さい。"))
                        && (!r[RemoteIP].empty() || failAt(RemoteIP, "】リモートIPアドレスを入力して下さい。"))
                        && (!r[RemotePort].empty() || failAt(RemotePort, "】リモートポートを入力して下さい。"))
                        && (!r[TCPIP].empty() || failAt(TCPIP, "】サーバ・クライアントを選択して下さい。"))))
                && (code != "2190" || r[OrderXS] != "1"
                    || folder(OrderPathRosyu, "】オーダ連携フォルダを選択してください。",
                              "】オーダ連携フォルダが存在しておりません。"))
                && (code != "2200"
                    || folder(OrderPathRosyu, "】患者情報連携フォルダを選択してください。",
                              "】患者情報連携フォルダが存在しておりません。"))
                && (code != "2675" || r[OutPtnPdfJpg] == "1" || r[OutPtnPdfJpg] == "0"
                    || failAt(OutPtnPdfJpg, "】出力形式を選択して下さい。"));
            // The other messages start with "】" to close the bracket opened here: FullName "ABC"
            // with no display name gives "【ABC】表示名称を入力してください。".
            if (!ok) return {-1, withoutName ? fault : "【" + r[FullName] + fault, n, at};
        } catch (const NotANumber& e) {
            // The failure's own description, as any unexpected failure of the check shows it, and
            // the slot's key it read: a file of an older version may lack the key altogether.
            const std::string where = "【" + r[FullName] + "】" + SectionOf(n) + " の " + std::string(KeyOf(e.col));
            return {2,
                    "型が一致しません。\n" + where +
                        (Blank(r[e.col]) ? " が設定されていません。" : " の値「" + r[e.col] + "」は数字ではありません。"),
                    n, e.col};
        }
    }
    return {};
}

std::vector<std::array<std::string, 3>> KikiSlotTable::SaveEntries() const
{
    // Each slot walks kSaveKeys, so the entries follow that table's order and not the column
    // numbers.
    std::vector<std::array<std::string, 3>> out;
    int inUseCount = 0;
    for (int n = 1; n <= kSlotCount; ++n) {
        const Row& r = rows_[n];
        const std::string section = SectionOf(n);
        const bool used = r[InUse] == "1";
        inUseCount += used;
        const std::string& code = r[Mcd];
        for (const SaveKey& k : kSaveKeys) {
            const std::string key(kKeys[k.col]);
            if (!used) {
                if (!k.free) continue;
                std::string_view f = k.free;
                std::string v = f == "#" ? Four(n) : f == "=" ? "機器" + std::to_string(n)
                                : f == "%" ? std::to_string(n) : std::string(f);
                out.push_back({section, key, v});
                continue;
            }
            if (k.col == Mcd) {
                out.push_back({section, key, CodeText(code)});
            } else if (k.col == OutPtnPdfJpg) {
                // OutPtnPdfJpg is the only output column in kSaveKeys and stands for the
                // instrument's own one: code 1490 writes its OutPtnCsvTxt cell under "OutPtn", and
                // a code without such a column gets no entry.
                if (int own = OutPtnColumn(code)) out.push_back({section, key, r[own]});
            } else if (k.col == Interval) {
                out.push_back({section, key, Trim(r[k.col])});
            } else if (const Codes* codes = CodesOf(k.col); codes && !CodeIn(code, *codes)) {
                // These four keys get an entry in each slot in use, with a fixed value when the
                // code is not listed; the remaining instrument-specific keys get none then. So
                // code 1190 writes OrderXS from its cell, MeisaiOut as "0" and no Kaisya.
                if (k.col == MeisaiOut || k.col == MostCSV || k.col == EyeFormat) out.push_back({section, key, "0"});
                else if (k.col == OutIngaiPath) out.push_back({section, key, ""});
            } else {
                out.push_back({section, key, r[k.col]});
            }
        }
    }
    out.push_back({"User", "MCCnt", std::to_string(inUseCount)});
    return out;
}

SaveResult KikiSlotTable::Save(qz::Settings& settings, std::string& message,
                               const std::function<bool()>& confirm)
{
    message.clear();
    bool anyInUse = false;
    for (int n = 1; n <= kSlotCount; ++n) anyInUse = anyInUse || inUse(n);
    if (anyInUse) {
        // The check comes before the question, so nobody confirms values that are then refused,
        // and before SaveEntries, so the entries carry what it tidied: the empty interval of an
        // instrument in kFolderCodes is written as "10".
        CheckResult check = InputItemCheck();
        if (check.result != 0) {
            message = check.message;
            return SaveResult::CheckFailed;
        }
    }
    // A cancel returns with an empty message, and the rows keep what the check tidied.
    if (confirm && !confirm()) return SaveResult::Cancelled;

    std::vector<NtIni::Entry> entries;
    for (auto& e : SaveEntries()) entries.push_back({e[0], e[1], e[2]});
    if (!WriteAndHold(settings, entries, message)) return SaveResult::WriteFailed;
    // Reached only after a good write, so a failed one leaves the mark as it was.
    changed_ = "0";
    return SaveResult::Saved;
}

} // namespace qz::settings
