#include "capture2/orders/OrderLookups.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture2/orders/OrderTests.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/orders/OrderRows.h"

#include <optional>

namespace qz::capture2 {
namespace {

using qz::orders::OrderKeyColumn;
using qz::orders::OrderNewestRow;

// What an element of a test list is made of.
enum class ElementValue {
    Code,         // the stored code as it is
    FilledCode,   // a whole number with at least four digits ("10" -> "0010")
    TrimmedCode,  // the stored code without blanks around, "^" + second text when there is one
    Name,         // the analyser's test name of the stored item code
};

// One member of the look-up frame: what differs between the analysers, as data.
struct LookupMember {
    std::string_view code;
    OrderKeyColumn keyColumn;
    bool dashlessKey;        // "-" taken out of the key first
    std::string_view start;  // the list once a row is found
    std::string_view first, later, suffix;
    ElementValue value;
    int lastColumn;          // KENSA1..KENSA<lastColumn>
    std::string_view noRowList;
    bool readsKana, readsPatient, logsNoRow;
    bool astm = true;        // the reply is an ASTM record: row text loses the delimiters
};

constexpr LookupMember kMembers[] = {
    // 1650 answers with a fixed-column frame that has no delimiters: codes go as stored.
    {"1650", OrderKeyColumn::OrderNumber, false, "", "", "", "      ", ElementValue::Code, 20, "", true, false, false,
     false},
    {"1660", OrderKeyColumn::OrderNumber, false, "^^^", "", "\\^^^", "^", ElementValue::FilledCode, 40, "", true,
     false, false},
    {"1730", OrderKeyColumn::Label, false, "", "^^^", "\\^^^", "", ElementValue::TrimmedCode, 40, "", true, false,
     false},
    {"1190", OrderKeyColumn::OrderNumber, false, "", "^^^^", "\\^^^^", "", ElementValue::Name, 40, "", true, true,
     true},
    {"0980", OrderKeyColumn::OrderNumber, true, "", "", "", "", ElementValue::Name, 1, "HbA1c", true, true, false},
    {"1160", OrderKeyColumn::OrderNumber, false, "", "^^^", "\\^^^", "^", ElementValue::Code, 40, "", false, false,
     true},
};

const LookupMember* MemberOf(std::string_view code)
{
    for (const LookupMember& m : kMembers)
        if (m.code == code) return &m;
    return nullptr;
}

// Text from a row loses what would end a field, component, repeat or record of the reply.
std::string Safe(std::string_view text, bool& stripped)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|' || c == '\\' || c == '^' || c == '&' || c == '\r' || c == '\n') {
            stripped = true;
            continue;
        }
        out += c;
    }
    return out;
}

bool IsDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// KENSACNT read as a whole number ("4.0" is 4, halves to the even one); nullopt when NULL, empty
// or not a number.
std::optional<long> CountOf(const std::optional<std::string>& stored)
{
    if (!stored || !qz::IsNumeric(*stored)) return std::nullopt;
    const std::optional<int> n = qz::RoundToEven(qz::Val(*stored));
    if (!n) return std::nullopt;
    return *n;
}

std::string Element(const LookupMember& m, const OrderNewestRow& row, int p, bool& stripped)
{
    const std::string code = row.items[p].value_or("");
    switch (m.value) {
    case ElementValue::Code: return m.astm ? Safe(code, stripped) : code;
    case ElementValue::FilledCode: {
        std::string c = Safe(code, stripped);
        return IsDigits(c) && c.size() < 4 ? std::string(4 - c.size(), '0') + c : c;
    }
    case ElementValue::TrimmedCode: {
        std::string e = Safe(qz::Trim(code), stripped);
        const std::optional<std::string>& second = row.seconds[p];
        if (second && !second->empty()) e += "^" + Safe(qz::Trim(*second), stripped);
        return e;
    }
    case ElementValue::Name: return std::string(OrderTestNameGet(code));
    }
    return {};
}

OrderAnswer ListLookUp(const LookupMember& m, qz::sql::Database& db, std::string_view key, std::string_view today)
{
    OrderAnswer a;
    const std::string k = m.dashlessKey ? qz::ReplaceAll(key, "-", "") : std::string(key);
    std::optional<OrderNewestRow> row = qz::orders::OrderNewest(db, m.keyColumn, k, today, m.code);
    if (!row) {
        a.list = std::string(m.noRowList);
        return a;
    }
    a.status = OrderStatus::Found;
    if (m.readsKana) a.kana = Safe(row->kana, a.stripped);
    if (m.readsPatient) a.kanjyaId = Safe(row->kanjyaId, a.stripped), a.sex = Safe(row->sex, a.stripped);
    a.list = std::string(m.start);
    const std::optional<long> n = CountOf(row->count);
    if (!n) return a;
    for (int p = 1; p <= *n && p <= m.lastColumn; ++p)
        a.list += std::string(p == 1 ? m.first : m.later) + Element(m, *row, p - 1, a.stripped) + std::string(m.suffix);
    return a;
}

// The 7180-type analyser's fixed test text: 88 selection flags, "100000", the kana name in 30
// characters; the count of translated items in three.
OrderAnswer LookUp2140(qz::sql::Database& db, std::string_view key, std::string_view today,
                       const qz::capture::SettingsTable* option)
{
    OrderAnswer a;
    std::string flags(88, '0');
    int translated = 0;
    std::optional<OrderNewestRow> row = qz::orders::OrderNewest(db, OrderKeyColumn::Label, key, today, "2140");
    if (row) {
        a.status = OrderStatus::Found;
        a.kana = Safe(row->kana, a.stripped);
        const long n = CountOf(row->count).value_or(0);
        for (int p = 1; p <= n && p <= qz::orders::kItemColumns; ++p) {
            const std::optional<std::string>& item = row->items[p - 1];
            if (!item || !option) continue;
            const std::string number = OptionNoGet2140(*option, *item);
            if (!qz::IsNumeric(number)) continue;
            ++translated;
            // The test number read as a whole number, as the item count is ("87.0" is 87).
            const std::optional<long> read = CountOf(number);
            if (!read) continue;
            const long test = *read;
            if (test >= 1 && test <= 86) flags[test - 1] = '1';
            else if (test >= 87 && test <= 89) flags[86] = '1';
            else if (test >= 90 && test <= 92) flags[87] = '1';
            else if (test == 93 || test == 94) flags[0] = flags[1] = '1';
        }
    }
    a.list = flags + "100000" + qz::PadRight(a.kana, 30, " ");
    a.count = qz::PadLeft(std::to_string(translated), 3, " ");
    a.result = translated > 0 ? 0 : 6;
    return a;
}

} // namespace

std::string OptionNoGet2140(const qz::capture::SettingsTable& option2140, std::string_view itemCode)
{
    if (itemCode.empty()) return {};
    const int rows = std::min(option2140.Count(), 1000);
    for (int r = 1; r <= rows; ++r)
        if (option2140.Cell(r, 3) == itemCode) return option2140.Cell(r, 1);
    return {};
}

OrderAnswer OrderDataGet(std::string_view code, qz::sql::Database& orderDb, std::string_view key,
                         std::string_view todayYmd, const qz::capture::SettingsTable* option2140)
{
    try {
        if (code == "2140") return LookUp2140(orderDb, key, todayYmd, option2140);
        if (const LookupMember* m = MemberOf(code)) return ListLookUp(*m, orderDb, key, todayYmd);
        return {};
    } catch (const std::exception& e) {
        OrderAnswer a;
        a.status = OrderStatus::Failed;
        a.error = e.what();
        if (code == "2140") {
            a.list = std::string(88, '0') + "100000" + std::string(30, ' ');
            a.count = "  0";
            a.result = 6;
        }
        return a;
    }
}

OrderAnswer OrderLookUp(const qz::capture::CaptureContext& ctx, qz::sql::Database& orderDb, std::string_view code,
                        std::string_view key, const qz::capture::SettingsTable* option2140)
{
    OrderAnswer a = OrderDataGet(code, orderDb, key, ctx.Now().Ymd(), option2140);
    auto where = [&] { return std::string(key) + ":" + ctx.Code4() + ":" + ctx.Now().LogText(); };
    if (a.status == OrderStatus::NoOrder) {
        const LookupMember* m = MemberOf(code);
        if (m && m->logsNoRow) {
            const std::string pane = "オーダデータ取得失敗 -- Key: " + where();
            const std::string file = "データデータ取得失敗 -- Key: " + where();
            qz::capture::LogPaneAndFile(ctx, pane, file);
        }
    } else if (a.status == OrderStatus::Failed) {
        const std::string line = "オーダデータベースが読めません -- Key: " + where() + " " + a.error;
        qz::capture::LogPaneAndFile(ctx, line, line);
    }
    if (a.stripped) {
        const std::string line = "オーダの区切り文字を除いて送信 -- Key: " + where();
        qz::capture::LogPaneAndFile(ctx, line, line);
    }
    return a;
}

} // namespace qz::capture2
