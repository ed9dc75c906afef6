#include "base/orders/OrderReaders.h"

#include "base/database/ImportedFiles.h"
#include "base/database/Kanjya.h"
#include "base/database/KensaHead.h"
#include "base/database/PatientId.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Files.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/SqliteBusy.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"
#include "base/orders/FixedLine.h"

#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace qz::orders {

namespace {

using Outcome = OrderReaders::Outcome;
using Context = OrderReaders::Context;
constexpr const char* kUpdating = "オーダデータ更新中。";

// The order files' lines, ended as the ordering systems' own readers end them (CR LF, LF or a lone CR).
std::vector<std::string> Lines(std::string_view text) { return qz::TextLines(text); }

// The same lines one at a time, for a reader that goes through a file once: a big file is not held
// a second time as a list of its lines.
class EachLine {
public:
    explicit EachLine(std::string_view text) : text_(text) {}
    struct End {};
    class Iterator {
    public:
        explicit Iterator(std::string_view text) : text_(text) {}
        std::string operator*() const { return std::string(qz::LineAt(text_, start_).line); }
        Iterator& operator++()
        {
            start_ = qz::LineAt(text_, start_).next;
            return *this;
        }
        bool operator!=(End) const { return start_ < text_.size(); }

    private:
        std::string_view text_;
        std::size_t start_ = 0;
    };
    Iterator begin() const { return Iterator(text_); }
    End end() const { return {}; }

private:
    std::string_view text_;
};

std::string SlotName(const OrderSetup& s, std::string_view mcd)
{
    for (int n = 1; n <= 10; ++n)
        if (s.slotTable[n].mcd == mcd) return s.slotTable[n].name;
    return "";
}

bool SlotHas(const OrderSetup& s, std::string_view mcd)
{
    for (int n = 1; n <= 10; ++n)
        if (s.slotTable[n].mcd == mcd) return true;
    return false;
}

// Slots whose first (or, with `second`, also second) order link is `kind`, with an instrument code.
std::vector<int> LinkSlots(const OrderSetup& s, std::string_view kind, bool second = true)
{
    std::vector<int> out;
    for (int n = 1; n <= 10; ++n)
        if ((s.slotTable[n].orderPt == kind || (second && s.slotTable[n].orderPt2 == kind)) &&
            !s.slotTable[n].mcd.empty())
            out.push_back(n);
    return out;
}

std::string SexWord(std::string_view code)
{
    if (code == "1") return "男性";
    if (code == "2") return "女性";
    return "";
}

// An order-code map as the settings loader holds it: the fields of a line from the rule's first
// column on. Field 0 is the instrument code, field 1 the outside system's test code.
class CodeMap {
public:
    CodeMap(const qz::SettingsTable* table, const qz::TableRule& rule) : table_(table), first_(rule.firstColumn) {}
    int Count() const { return table_ ? table_->Count() : 0; }
    std::string Field(int row, int field) const { return table_ ? table_->Cell(row, first_ + field) : std::string(); }
    // The first row from `from` on whose test code is `code`; 0 when none.
    int Find(std::string_view code, int from = 1) const
    {
        for (int r = from; r <= Count(); ++r)
            if (table_->Cell(r, first_ + 1) == code) return r;
        return 0;
    }

private:
    const qz::SettingsTable* table_;
    int first_;
};

// A new waiting header; `ownKey`: the header is its own order number.
void Header(Context& c, const std::string& orderNo, std::string kanjyaId, const std::string& ymd,
            const std::string& kikiCd, const std::string& kikiName, bool ownKey = false)
{
    std::string keyNo = qz::db::KeyNoNew(*c.results);
    OrderHeadOpen(*c.results, keyNo, ownKey ? keyNo : orderNo, kanjyaId, ymd, kikiCd, kikiName, c.link,
                  "", c.setup->barOrderOut ? &c.labels : nullptr);
}

// ---- order link 1 --------------------------------------------------------------------------

Outcome ReadQualis(Context& c)
{
    struct Order { std::string no, id, ymd, kiki; };
    std::vector<Order> orders;
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") orders.push_back({f.Field(9, 28), f.Field(85, 99), "20" + f.Field(132, 137), ""});
        else if (f.Kind() == "O2" && !orders.empty() && f.Field(29, 43) == "0000301") orders.back().kiki = "0040";
    }
    Outcome out;
    const OrderSlot& slot = c.setup->slotTable[c.slot];
    for (const Order& o : orders) {
        if (o.kiki.empty() || o.kiki != slot.mcd) continue;
        Header(c, o.no, o.id, o.ymd, o.kiki, slot.name);
        ++out.stored;
    }
    if (out.stored == 0) out = {0, true, "オーダ対象の装置がないため残す", ""};
    else out.status = kUpdating;
    return out;
}

// ---- order link 2 --------------------------------------------------------------------------

Outcome ReadIppo(Context& c)
{
    struct Row { std::string code, mcd; };
    std::vector<Row> table;
    for (int n : LinkSlots(*c.setup, "2")) {
        const std::string& m = c.setup->slotTable[n].mcd;
        table.push_back({m == "1321" ? "0020" : m == "0760" ? "0180" : m, m});
    }
    struct Order { std::string no, id, ymd; std::vector<bool> marks; };
    std::vector<Order> orders;
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") {
            orders.push_back({f.Field(9, 28), f.Field(70, 84), "20" + f.Field(132, 137),
                              std::vector<bool>(table.size(), false)});
        } else if (f.Kind() == "O2" && !orders.empty()) {
            for (int g = 0; g < 9; ++g) {
                std::string code = f.Field(29 + 25 * g, 32 + 25 * g);
                if (code.empty()) continue;
                for (std::size_t r = 0; r < table.size(); ++r)
                    if (table[r].code == code) {
                        orders.back().marks[r] = true;
                        break;
                    }
            }
        }
    }
    Outcome out;
    for (const Order& o : orders)
        for (std::size_t r = 0; r < table.size(); ++r)
            if (o.marks[r]) {
                Header(c, o.no, o.id, o.ymd, table[r].mcd, SlotName(*c.setup, table[r].mcd));
                ++out.stored;
            }
    // Every file read is archived and removed, also one that names none of the instruments: a
    // file left behind would hold the folder, and with it every other IPPO folder of the link.
    if (out.stored > 0) out.status = kUpdating;
    return out;
}

// ---- order link 3 --------------------------------------------------------------------------

Outcome ReadQZBase(Context& c)
{
    const std::vector<int> slotTable = LinkSlots(*c.setup, "3");
    // Every header of a call is dated the day the call began, also past midnight.
    const std::string today = c.callStamp.substr(0, 8);
    Outcome out;
    for (const std::string& line : EachLine(c.text)) {
        std::vector<std::string> f = qz::Split(line, ',');
        if (f.size() < 6) continue;
        for (int n : slotTable)
            if (c.setup->slotTable[n].mcd == f[5]) {
                Header(c, "", f[0], today, f[5], c.setup->slotTable[n].name, true);
                ++out.stored;
                break;
            }
    }
    if (out.stored == 0) out = {0, true, "オーダ対象の装置がないため残す", ""};
    else out.status = kUpdating;
    return out;
}

// ---- order link 5 --------------------------------------------------------------------------

std::string HandOverField(std::string_view s) { return qz::ReplaceAll(s, ",", "，"); }

Outcome ReadKenshin(Context& c)
{
    // The health-check rows go to the instruments of the slots whose first order link it is, also
    // for a file read through a second link (the patients and the hand-over are made all the same).
    const std::vector<int> slotTable = LinkSlots(*c.setup, "5", false);
    std::vector<std::string> handOver;
    OrderWriter writer(*c.results);
    Outcome out;
    int lineNo = 0;
    for (const std::string& line : EachLine(c.text)) {
        ++lineNo;
        std::vector<std::string> f = qz::Split(line, ',');
        if (f.size() < 7) {
            if (!qz::Trim(line).empty())
                c.log("健診オーダの項目数が不足のため読み飛ばし :" + c.file.filename().string() + ":" +
                      std::to_string(lineNo));
            continue;
        }
        for (auto& v : f) v = qz::Trim(v);
        for (int n : slotTable) {
            OrderRow row;
            row.ymd = f[0], row.renban = "0000", row.kikiCd = c.setup->slotTable[n].mcd, row.orderCd = f[1];
            row.hm = "000000", row.name = f[4], row.kana = f[3], row.kanjyaId = f[2], row.sex = f[5];
            row.nyou = c.link;
            writer.Save(row);
            if (c.setup->barOrderOut) c.labels.push_back({f[2], "", ""});
            ++out.stored;
            out.status = kUpdating;
        }
        qz::db::KanjyaSave(*c.results, f[2], f[4], f[3], f[5], f[6], "");
        if (c.setup->kanjaFile.empty()) continue;
        std::string birth;
        qz::DateEdit(f[6], birth, "1");
        handOver.push_back(qz::ToCp932(HandOverField(f[2]) + "," + HandOverField(f[3]) + "," + HandOverField(f[4]) +
                                       "," + birth + ",," + SexWord(f[5])));
    }
    const fs::path& kanja = c.setup->kanjaFile;
    std::error_code ec;
    // Without the hand-over folder no line is written (the folder is not made); the orders and
    // the patients are stored all the same.
    if (!kanja.empty() && !handOver.empty() && fs::is_directory(kanja.parent_path(), ec)) {
        // Appended once the file's rows are committed: a file read again adds no line twice.
        std::string bytes;
        for (const std::string& l : handOver) bytes += l + "\r\n";
        c.writes.push_back({kanja, bytes, true, false});
    }
    return out;
}

// ---- order links 6, 7, 9 -------------------------------------------------------------------

struct FixedLayout {
    int patientFrom, patientTo;
    int codeStep, codeCount;
    bool dateFromOrderNo;  // empty date: characters 9-16
};

// Every "O1" record is an order: it sets the update flag and the status text even when none of
// its codes leads to a configured instrument. Nothing is logged (the ordering system's codes that
// this installation does not measure are no fault).
Outcome RegisterFixed(Context& c, const std::vector<FixedLine>& records, const FixedLayout& lay, const CodeMap& map)
{
    struct Order { std::string no, id, ymd; std::vector<std::string> kiki; };
    std::vector<Order> orders;
    for (const FixedLine& f : records) {
        if (f.Kind() == "O1") {
            std::string d = f.Field(132, 137);
            std::string ymd = !d.empty() ? "20" + d : lay.dateFromOrderNo ? f.Field(9, 16) : "20";
            orders.push_back({f.Field(9, 28), f.Field(lay.patientFrom, lay.patientTo), ymd, {}});
        } else if (f.Kind() == "O2" && !orders.empty()) {
            for (int k = 0; k < lay.codeCount; ++k) {
                std::string code = f.Field(29 + lay.codeStep * k, 43 + lay.codeStep * k);
                if (code.empty()) continue;
                auto& list = orders.back().kiki;
                for (int r = map.Find(code); r != 0; r = map.Find(code, r + 1)) {
                    const std::string kiki = map.Field(r, 0);
                    if (kiki.empty() || std::find(list.begin(), list.end(), kiki) != list.end()) continue;
                    list.push_back(kiki);
                    break;
                }
            }
        }
    }
    Outcome out;
    for (const Order& o : orders) {
        ++out.stored;
        out.status = kUpdating;
        for (const std::string& kiki : o.kiki)
            if (SlotHas(*c.setup, kiki)) Header(c, o.no, o.id, o.ymd, kiki, SlotName(*c.setup, kiki));
    }
    return out;
}

std::vector<FixedLine> LineRecords(const std::string& text)
{
    std::vector<FixedLine> out;
    for (const std::string& l : Lines(text)) out.emplace_back(l);
    return out;
}

Outcome ReadTosmec(Context& c)
{
    return RegisterFixed(c, LineRecords(c.text), {70, 84, 25, 9, false},
                         CodeMap(c.setup->toshiba, qz::table_rules::OrderToshiba()));
}

Outcome ReadHiSeed(Context& c)
{
    std::u32string all = qz::ToU32(c.text);
    std::vector<FixedLine> records;
    for (std::size_t start = 0; start < all.size(); start += 256)
        records.emplace_back(all.substr(start, 255));
    Outcome out = RegisterFixed(c, records, {85, 99, 31, 7, false},
                                CodeMap(c.setup->hitachi, qz::table_rules::OrderHitachi()));
    // The control file of the data file: its name with ".dat" made ".ctl". The replacement keeps
    // the case, so the control file of "X.DAT" is not found and stays, as the ordering system
    // expects; it is looked for beside the data file only.
    fs::path data = c.file;
    c.afterDelete.push_back([data] {
        std::error_code ec;
        const std::string name = data.filename().string();
        const std::string ctl = qz::ReplaceAll(name, ".dat", ".ctl");
        if (ctl != name) fs::remove(data.parent_path() / ctl, ec);
    });
    return out;
}

Outcome ReadYuyama(Context& c)
{
    Outcome out = RegisterFixed(c, LineRecords(c.text), {85, 99, 25, 9, true},
                                CodeMap(c.setup->yuyama, qz::table_rules::OrderYuyama()));
    for (int n = 1; n <= 10; ++n) {
        const OrderSlot& s = c.setup->slotTable[n];
        if (s.mcd != "2190" || s.orderXs != "1") continue;
        std::error_code ec;
        if (s.orderPathRosyu.empty() || !fs::is_directory(s.orderPathRosyu, ec))
            return {0, true, "連携フォルダが存在しないため残す", "連携フォルダが存在してません。"};
        std::string bytes;
        for (const std::string& l : Lines(c.bytes)) bytes += l + "\r\n";
        c.writes.push_back({fs::path(s.orderPathRosyu) / ("RECEIPT" + c.stamp + ".DAT"), bytes, true, false});
        break;
    }
    return out;
}

// ---- order link 8 --------------------------------------------------------------------------

std::string SexCode(const std::string& v)
{
    static const char* male[] = {"男性", "男", "m", "M", "イヌ", "犬", "オス", "雄"};
    static const char* female[] = {"女性", "女", "f", "F", "ネコ", "猫", "メス", "雌"};
    for (const char* m : male)
        if (v == m) return "1";
    for (const char* f : female)
        if (v == f) return "2";
    return v;
}

Outcome ReadQZOrder(Context& c)
{
    std::vector<std::string> lines = Lines(c.text);
    if (lines.empty()) return {0, true, "オーダの内容がないため残す", ""};
    const std::string first = qz::Trim(lines[0]);
    if (first.size() > 5 && first.compare(first.size() - 5, 5, ".stop") == 0 && first.find(',') == std::string::npos) {
        std::string orderNo = qz::Trim(first.substr(0, first.size() - 5));
        OrderDelete(*c.orders, orderNo);
        return {};
    }
    std::vector<std::string> h = qz::Split(lines[0], ',');
    // Only the key text goes: the order product's values are stored as it wrote them.
    auto field = [&](std::size_t i, const char* key) {
        return i < h.size() ? qz::ReplaceAll(h[i], key, "") : std::string();
    };
    OrderRow row;
    row.ymd = qz::ReplaceAll(field(0, "Date:"), "/", "");
    row.renban = "0001", row.hm = "000000";
    row.info = field(1, "barcode:");
    row.orderCd = field(2, "orderNo:");
    row.kanjyaId = field(3, "ID:");
    row.kana = field(4, "よみ:");
    row.name = field(5, "名前:");
    row.sex = SexCode(field(6, "sex:"));
    row.age = field(7, "Age:");
    row.nyou = c.link;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::vector<std::string> f = qz::Split(lines[i], ',');
        row.items.push_back(f[0]);
        // The last line that has an eighth field names the instrument, an empty one too.
        if (f.size() > 7) row.kikiCd = f[7];
    }
    // No instrument to file it under (none named, or the last one named empty): it can never be
    // stored, and left in the folder it would keep the next order-product slot from being read.
    if (row.kikiCd.empty()) return {0, true, "装置コードがないオーダのため取込まない", "", true};
    row.count = static_cast<std::int64_t>(row.items.size());
    OrderSave(*c.orders, row);
    if (c.setup->barOrderOut) c.labels.push_back({row.kanjyaId, "", ""});
    // The order table's own list shows the order; the main lists are not refreshed for it.
    return {};
}

// ---- order link 10 -------------------------------------------------------------------------

Outcome ReadDynamics(Context& c)
{
    struct Group { OrderRow order; std::vector<std::pair<std::string, std::string>> items; };
    std::vector<Group> groups;
    std::vector<std::string> passOn;
    const CodeMap map(c.setup->dyna, qz::table_rules::OrderDyna());
    std::vector<std::string> rawLines = Lines(c.bytes);
    std::vector<std::string> lines = Lines(c.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> f = qz::Split(lines[i], ',');
        auto field = [&](std::size_t k) { return k < f.size() ? qz::Trim(f[k]) : std::string(); };
        const std::string raw = i < rawLines.size() ? rawLines[i] : std::string();
        if (f[0] == "SRJ") {
            passOn.push_back(raw);
        } else if (f[0] == "KJJ") {
            passOn.push_back(raw);
            OrderRow o;
            o.orderCd = field(1), o.kanjyaId = field(2), o.ymd = qz::ReplaceAll(field(4), "/", "");
            o.hm = qz::ReplaceAll(field(5), ":", "") + "00";
            o.name = field(6), o.kana = field(7), o.sex = SexWord(field(8)), o.age = field(9), o.doctor = field(11);
            o.renban = "000001", o.nyou = c.link;
            groups.push_back({o, {}});
        } else if (f[0] == "KSJ") {
            const std::string code = field(1);
            const int hit = map.Find(code);
            if (!hit) passOn.push_back(raw);
            else if (groups.empty()) c.log("受付情報の前の検査のため読み飛ばし :" + c.file.filename().string() + ":" + code);
            else groups.back().items.push_back({map.Field(hit, 0), map.Field(hit, 2)});
        }
    }
    std::set<std::string> deleted;
    for (const Group& g : groups)
        if (deleted.insert(g.order.orderCd).second) OrderDelete(*c.orders, g.order.orderCd);
    // Every file read counts as an update of the orders, whatever it held.
    Outcome out{1, false, "", ""};
    for (const Group& g : groups) {
        for (const auto& [kiki, item] : g.items) {
            OrderRow r = g.order;
            r.kikiCd = kiki;
            r.items = {item};
            if (OrderSaveDyna(*c.orders, r) > kItemColumns)
                c.log("検査項目が40を超えたため項目列なし :" + g.order.orderCd + ":" + kiki + ":" + item);
        }
        const OrderSetup* s = c.setup;
        OrderKeyNoGet(*c.orders, *c.results, g.order.ymd, "000001", g.order.orderCd, c.link,
                      [s](std::string_view k) { return SlotName(*s, k); }, s->barOrderOut ? &c.labels : nullptr);
    }
    std::error_code ec;
    const fs::path& outPath = c.setup->dynaOutPath;
    if (!outPath.empty() && fs::is_directory(outPath, ec)) {
        std::string bytes;
        for (const std::string& l : passOn) bytes += l + "\r\n";
        c.writes.push_back({outPath / c.file.filename(), bytes, false, false});
    }
    return out;
}

// ---- order link 11 -------------------------------------------------------------------------

// One file's orders are collected; they are stored for the whole call at once (StoreRacco), so
// that an order number sent in two files of one call is deleted once, before any of its rows are
// saved, and neither file's rows remove the other's.
Outcome ReadRacco(Context& c)
{
    const CodeMap map(c.setup->racco, qz::table_rules::OrderRacco());
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") {
            RaccoOrder o;
            o.orderNo = f.Field(9, 28);
            o.doctor = f.Field(60, 69);
            std::string id = f.Field(85, 99);
            o.kanjyaId = id.empty() ? "0" : qz::db::PatientIdNumberForm(id);
            o.kana = f.Field(100, 119);
            o.sex = SexWord(f.Field(120, 120));
            o.age = f.Field(122, 124);
            o.ymd = "20" + f.Field(132, 137);
            o.hm = f.Field(138, 141) + "00";
            char renban[16];
            std::snprintf(renban, sizeof renban, "%04d", ++c.raccoRenban);
            o.renban = renban;
            c.raccoOrders.push_back(o);
            c.raccoHadItems.push_back(false);
        } else if (f.Kind() == "O2" && !c.raccoOrders.empty()) {
            c.raccoHadItems.back() = true;
            for (int k = 0; k < 9; ++k) {
                std::string code = f.Field(29 + 25 * k, 45 + 25 * k);
                if (code.empty()) continue;
                if (const int hit = map.Find(code))  // a code not in the map is dropped
                    c.raccoOrders.back().items.push_back(
                        {map.Field(hit, 0), map.Field(hit, 2), map.Field(hit, 3), map.Field(hit, 5)});
            }
        }
    }
    return {};
}

Outcome StoreRacco(Context& c)
{
    std::vector<RaccoOrder> withItems;
    for (std::size_t i = 0; i < c.raccoOrders.size(); ++i)
        if (c.raccoHadItems[i]) {
            OrderDelete(*c.orders, c.raccoOrders[i].orderNo);
            withItems.push_back(c.raccoOrders[i]);
        }
    static const qz::SettingsTable kEmpty;
    OrderKensaSave(*c.orders, *c.results, withItems, c.link, c.setup->racco ? *c.setup->racco : kEmpty,
                   c.setup->barOrderOut ? &c.labels : nullptr, [&c](const RaccoOrder& o, const RaccoItem& i) {
                       c.log("検査項目が40を超えたため項目列なし :" + o.orderNo + ":" + i.kikiCd + ":" + i.itemCd);
                   });
    // The call updates the orders whatever its files held.
    return {1, false, "", ""};
}

// ---- the link table ------------------------------------------------------------------------

enum Uses { kResults = 1, kOrders = 2 };

struct LinkRow {
    std::string_view kind;
    std::string_view pattern;
    std::string_view workList;
    bool workListBlankEnd;
    int uses;  // databases written
    bool identityInOrders;
    bool archive;
    Outcome (*read)(Context&);
    Outcome (*finish)(Context&);
    const char* doneLog;
};

const LinkRow kLinks[] = {
    {"1", "*.txt", "WkOrder.txt", false, kResults, false, true, ReadQualis, nullptr, nullptr},
    {"2", "*.txt", "WkOrder.txt", false, kResults, false, true, ReadIppo, nullptr, nullptr},
    {"3", "*.txt", "WkOrderR.txt", true, kResults, false, true, ReadQZBase, nullptr, nullptr},
    {"5", "*.csv", "WkOrder.txt", true, kResults, false, true, ReadKenshin, nullptr, nullptr},
    {"6", "irai*.dat", "WkOrderT.txt", true, kResults, false, true, ReadTosmec, nullptr, nullptr},
    {"7", "*.dat", "WkOrderH.txt", true, kResults, false, true, ReadHiSeed, nullptr, nullptr},
    {"8", "*.labo", "WkOrderR.txt", false, kOrders, true, false, ReadQZOrder, nullptr, nullptr},
    {"9", "*.txt", "WkOrderY.txt", true, kResults, false, true, ReadYuyama, nullptr, nullptr},
    {"10", "dynaorder*.txt", "WkOrderD.txt", false, kResults | kOrders, true, false, ReadDynamics, nullptr,
     "オーダデータ取得完了(OrderDyna) -- :"},
    {"11", "*.txt", "WkOrderRacco.txt", false, kResults | kOrders, true, true, ReadRacco, StoreRacco,
     "オーダデータ取得完了(OrderRacco) -- :"},
};

// The work list of a call: the paths found, each ended by CR LF (and an empty line at the end
// where the link writes one), replaced at every call that finds files.
void WriteWorkList(const fs::path& dataFolder, std::string_view name, bool blankEnd, const std::vector<fs::path>& files)
{
    if (name.empty() || dataFolder.empty()) return;
    std::string text;
    for (const fs::path& p : files) text += p.string() + "\r\n";
    if (blankEnd) text += "\r\n";
    qz::WriteFileAtomic(dataFolder / name, qz::ToCp932(text));
}

// The identity under which a stored file is remembered: its name with the inode and modification
// time of this copy on disk. The same file found again (its delete failed, or the program stopped
// between the commit and the delete) matches; a new delivery of the same order file does not.
std::string DiskIdentityName(const fs::path& p)
{
    std::string name = p.filename().string();
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0)
        name += "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
    return name;
}

} // namespace

OrderReaders::OrderReaders(OrderEnv env) : env_(std::move(env))
{
    archive_ = std::make_unique<qz::ArchiveCopier>(fs::path(), [this] { return Now(); });
}

OrderReaders::~OrderReaders() = default;

std::chrono::system_clock::time_point OrderReaders::Now() const
{
    return env_.clock ? env_.clock() : std::chrono::system_clock::now();
}

void OrderReaders::LogOnce(const std::string& key, const std::string& message)
{
    if (logged_.insert(key + "\n" + message).second && env_.log) env_.log(message);
}

OrderReadResult OrderReaders::Read(std::string_view kind, int slot, const fs::path& folder, std::string_view link,
                                   const OrderSetup& setup)
{
    for (const LinkRow& r : kLinks)
        if (r.kind == kind) {
            FileRule rule;
            rule.pattern = std::string(r.pattern);
            rule.workList = std::string(r.workList);
            rule.workListBlankEnd = r.workListBlankEnd;
            rule.usesResults = (r.uses & kResults) != 0;
            rule.usesOrders = (r.uses & kOrders) != 0;
            rule.identityInOrders = r.identityInOrders;
            rule.archive = r.archive;
            rule.read = r.read;
            if (r.finish) rule.finish = r.finish;
            rule.doneLog = r.doneLog ? r.doneLog : "";
            return ReadFiles(rule, slot, folder, link, setup);
        }
    return {};
}

OrderReadResult OrderReaders::ReadFiles(const FileRule& rule, int slot, const fs::path& folder, std::string_view link,
                                        const OrderSetup& setup)
{
    OrderReadResult result;
    if (!rule.read || slot < 1 || slot > 10) return result;
    if (qz::UnsafeImportFolder(folder, setup.dataFolder)) {
        LogOnce(folder.string(), "オーダフォルダの指定が不正なため読込まない :" + folder.string());
        return result;
    }
    FlushIfPending(rule);
    auto files = qz::FileSearch(folder, rule.pattern);
    if (!files) {
        // A folder below that cannot be read fails the listing: nothing is read until it can be.
        std::error_code ec;
        if (fs::exists(folder, ec))
            LogOnce(folder.string() + "|search", "オーダフォルダが読めないため取込待ち :" + folder.string());
        return result;
    }
    if (files->empty()) return result;
    result.listed = static_cast<int>(files->size());
    WriteWorkList(setup.dataFolder, rule.workList, rule.workListBlankEnd, *files);

    // A file is taken once its writer is done (qz::ReadyFiles): the marks are the slot's and link's
    // own, so another slot or link reading the same folder in the same tick does not count as a
    // second look, nor does its listing of another kind replace them.
    qz::ReadyFiles& steady =
        seen_.try_emplace(std::to_string(slot) + "|" + std::string(link) + "|" + rule.pattern + "|" + folder.string(),
                          env_.ready)
            .first->second;
    const std::chrono::system_clock::time_point callTime = Now();
    const std::int64_t now = env_.seconds ? env_.seconds()
                                          : std::chrono::duration_cast<std::chrono::seconds>(callTime.time_since_epoch()).count();
    const std::vector<fs::path> ready = steady.Ready(*files, now);
    if (ready.empty()) return result;
    result.files = static_cast<int>(ready.size());

    Context c;
    c.setup = &setup;
    c.link = std::string(link);
    c.slot = slot;
    c.stamp = c.callStamp = qz::TimeStamp(callTime);
    c.log = [this](const std::string& m) { if (env_.log) env_.log(m); };
    archive_->setDataFolder(setup.dataFolder);
    try {
        if (rule.usesResults) c.results = &env_.results();
        if (rule.usesOrders) c.orders = &env_.openOrderDb();
    } catch (const std::exception& e) {
        LogOnce("open", std::string("オーダデータベースが使用できないため取込待ち :") + e.what());
        return result;
    }
    struct CloseOrders {
        OrderEnv& env;
        bool open;
        ~CloseOrders() { if (open && env.closeOrderDb) env.closeOrderDb(); }
    } closeOrders{env_, c.orders != nullptr};

    // One transaction per file, or one for the whole call when the link stores its files together.
    if (rule.finish) {
        StoreBatch(rule, c, ready, steady, result);
    } else {
        for (const fs::path& p : ready)
            if (!StoreBatch(rule, c, {p}, steady, result)) break;
    }
    if (!rule.doneLog.empty() && result.taken > 0 && env_.log) env_.log(rule.doneLog + qz::LogTimeText(Now()));
    return result;
}

bool OrderReaders::StoreBatch(const FileRule& rule, Context& c, const std::vector<fs::path>& batch,
                              qz::ReadyFiles& steady, OrderReadResult& result)
{
    struct Taken { fs::path path; std::string key; };
    std::vector<Taken> taken;
    c.labels.clear();
    c.afterDelete.clear();
    c.raccoOrders.clear();
    c.raccoHadItems.clear();
    Outcome total;
    std::string key;  // of the file at hand, for the messages
    std::error_code ec;
    try {
        qz::sql::Database& idDb = rule.identityInOrders ? *c.orders : *c.results;
        qz::db::CreateImportedFilesTable(idDb);
        qz::db::CreatePendingWritesTable(idDb);
        c.writes.clear();
        std::optional<qz::sql::Transaction> tr, to;
        if (c.results) tr.emplace(*c.results);
        if (c.orders) to.emplace(*c.orders);
        for (const fs::path& p : batch) {
            const std::uintmax_t size = steady.Seen(p) ? steady.Seen(p)->size : 0;
            key = p.string() + "|" + std::to_string(size);
            if (size == 0) {
                // Nothing to store, but the file that came is kept with a line that says so.
                const std::string why = "サイズ0のオーダファイルのため取込まない";
                if (SetAside(c.setup->dataFolder, p, why, steady)) ++result.emptied;
                else LogOnce(key, why + " :" + p.string());
                continue;
            }
            c.file = p;
            // The time of this file's reading: a receipt names the second its file was taken in.
            c.stamp = qz::TimeStamp(Now());
            if (!qz::ReadFileBytes(p, c.bytes)) {
                LogOnce(key, "オーダファイルが読めないため残す :" + p.string());
                continue;
            }
            // A byte that is not Shift_JIS would reach the orders and the patients as a
            // replacement character: the file goes aside with the byte named.
            qz::CheckedText decoded = qz::DecodeCp932(c.bytes);
            if (!decoded.ok()) {
                const std::string why = "文字コードが不正なオーダファイルのため取込まない (" + decoded.error + ")";
                if (!SetAside(c.setup->dataFolder, p, why, steady)) LogOnce(key, why + " :" + p.string());
                continue;
            }
            c.text = std::move(decoded.text);
            const qz::db::FileIdentity id = qz::db::FileIdentity::Of(DiskIdentityName(p), c.bytes);
            if (qz::db::IsImported(idDb, id)) {
                fs::remove(p, ec);
                LogOnce(key, "登録済みのオーダファイルのため削除 :" + p.string());
                continue;
            }
            c.refused.clear();
            Outcome out = rule.read(c);
            // Read: the file's text is no longer needed, and its bytes go on as the archive copy.
            std::string().swap(c.text);
            if (out.keep) {
                c.writes.clear();
                if (out.setAside && SetAside(c.setup->dataFolder, p, out.why, steady)) continue;
                LogOnce(key, out.why + " :" + p.string());
                if (!out.status.empty()) result.statusText = out.status;
                continue;  // alone in its batch: what it wrote is rolled back

            }
            qz::db::MarkImported(idDb, id, c.stamp);
            if (!c.refused.empty() && !c.setup->dataFolder.empty()) {
                const fs::path copy = qz::FreeNameIn(c.setup->dataFolder / "Quarantine" / "Order", p.filename());
                c.writes.push_back({copy, std::move(c.refused), false, true});
                if (env_.log) env_.log("取込まなかったオーダ行を退避 :" + p.string() + " -> " + copy.string());
            }
            // The archive copy is written with the file's other writes once its rows are
            // committed; a copy that cannot be made yet does not keep the orders waiting.
            // The archive copy first, then what the file gives besides (a receipt after the copy).
            if (rule.archive)
                c.writes.insert(c.writes.begin(),
                                {archive_->CopyPath("OLog", 0, qz::TimeStamp(Now()), archive_->NextNumber(), "dat"),
                                 std::move(c.bytes), false, true});
            for (const qz::db::PendingWrite& w : c.writes) qz::db::AddPendingWrite(idDb, w);
            c.writes.clear();
            taken.push_back({p, key});
            total.stored += out.stored;
            if (!out.status.empty()) total.status = out.status;
        }
        if (taken.empty()) return true;
        if (rule.finish) {
            const Outcome f = rule.finish(c);
            total.stored += f.stored;
            if (!f.status.empty()) total.status = f.status;
        }
        for (const qz::db::PendingWrite& w : c.writes) qz::db::AddPendingWrite(idDb, w);
        if (tr) tr->commit();
        if (to) to->commit();
    } catch (const qz::sql::SqliteError& e) {
        if (qz::sql::IsBusy(e)) {
            // Said once a minute while the lock stays: a reader that does not wait for it (the
            // bidirectional capture program's poll) meets it at every poll.
            LogOnce("busy" + c.stamp.substr(0, 12), "データベースが使用中のためオーダ取込待ち :" + c.file.string());
            return false;
        }
        LogOnce(key, "オーダが登録できないため残す :" + c.file.string() + ":" + e.what());
        return true;
    } catch (const std::exception& e) {
        LogOnce(key, std::string(e.what()) + " :" + c.file.string());
        return true;
    }
    (rule.identityInOrders ? ordersPending_ : resultsPending_) = !FlushWrites(rule.identityInOrders ? *c.orders : *c.results);
    for (const Taken& t : taken)
        if (!fs::remove(t.path, ec) || ec) LogOnce(t.key, "オーダファイルが削除できません :" + t.path.string());
    for (auto& f : c.afterDelete) f();
    if (env_.printLabel)
        for (const Label& l : c.labels) env_.printLabel(l);
    result.taken += static_cast<int>(taken.size());
    result.stored += total.stored;
    if (!total.status.empty()) result.statusText = total.status;
    return true;
}

bool OrderReaders::SetAside(const fs::path& dataFolder, const fs::path& file, const std::string& why,
                            qz::ReadyFiles& steady)
{
    if (dataFolder.empty()) return false;
    const fs::path quarantine = dataFolder / "Quarantine" / "Order";
    std::error_code ec;
    fs::create_directories(quarantine, ec);
    const fs::path target = qz::FreeNameIn(quarantine, file.filename());
    if (ec || (ec = qz::MoveFileTo(file, target))) return false;  // kept where it is (logged by the caller)
    steady.Forget(file);
    if (env_.log) env_.log(why + "、退避 :" + file.string() + " -> " + target.string());
    return true;
}

bool OrderReaders::FlushWrites(qz::sql::Database& db)
{
    try {
        qz::db::CreatePendingWritesTable(db);
        const std::vector<qz::db::FailedWrite> failed = qz::db::FlushPendingWrites(db);
        for (const qz::db::FailedWrite& f : failed)
            LogOnce("write" + f.write.path.string(), "ファイルが書込めないため次回に書込み :" + f.write.path.string() + ":" + f.why);
        return failed.empty();
    } catch (const qz::sql::SqliteError& e) {
        // Busy or failing: the writes stay recorded for the next call.
        LogOnce("flush", std::string("ファイルの書込みを次回に延期 :") + e.what());
        return false;
    }
}

void OrderReaders::FlushIfPending(const FileRule& rule)
{
    bool& pending = rule.identityInOrders ? ordersPending_ : resultsPending_;
    if (!pending) return;
    try {
        if (rule.identityInOrders) {
            qz::sql::Database& db = env_.openOrderDb();
            pending = !FlushWrites(db);
            if (env_.closeOrderDb) env_.closeOrderDb();
        } else if (env_.results) {
            pending = !FlushWrites(env_.results());
        }
    } catch (const std::exception&) {
        // No database now: the writes wait for a later call.
    }
}

} // namespace qz::orders
