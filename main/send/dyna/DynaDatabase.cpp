#include "main/send/dyna/DynaDatabase.h"

#include "main/send/core/TargetPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "base/foundation/Dates.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

std::string DigitsOf(std::string_view s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// A whole number written in digits (an optional minus before them) that fits 64 bits.
std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

// A column value to write: a number, an integer, a key or a text.
struct Value {
    enum Kind { Number, Integer, Key, Text } kind;
    std::string text;
    double number = 0;
    long integer = 0;
    std::int64_t key = 0;
};

Value Num(double d) { return {Value::Number, {}, d, 0, 0}; }
Value Int(long i) { return {Value::Integer, {}, 0, i, 0}; }
Value Txt(std::string t) { return {Value::Text, std::move(t), 0, 0, 0}; }
// A chart number or visit code as DYNA returned it: bound as the whole number it is, so no digit
// of it is lost on the way; a key that is no whole number goes as the number it reads as.
Value KeyOf(const std::string& text)
{
    if (auto n = WholeNumber(text)) return {Value::Key, {}, 0, 0, *n};
    return Num(ToNumber(text).value_or(0));
}

void Bind(OdbcStatement& st, int i, const Value& v)
{
    switch (v.kind) {
    case Value::Number: st.BindDouble(i, v.number); break;
    case Value::Integer: st.BindInt(i, v.integer); break;
    case Value::Key: st.BindInt64(i, v.key); break;
    case Value::Text: st.BindText(i, v.text); break;
    }
}

using Columns = std::vector<std::pair<std::string, Value>>;

// The tolerance within which the update below finds a number a driver may have rounded.
double Tolerance(double held) { return std::max(1.0, std::fabs(held)) * 1e-12; }

// The value a row holds in a column written as `like`, read back the way it is bound again: a
// number as a number (as near as the driver gives it), a text as text. Null: the column is empty.
std::optional<Value> Held(OdbcStatement& st, int col, const Value& like)
{
    if (like.kind == Value::Text) {
        if (auto t = st.Text(col)) return Txt(std::move(*t));
        return std::nullopt;
    }
    if (auto d = st.Double(col)) return Num(*d);
    return std::nullopt;
}

// Adds one row of `cols`. Returns the error text, empty on success.
std::string Insert(OdbcConnection& db, const std::string& table, const Columns& cols)
{
    std::string names, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        names += (i ? ", " : "") + cols[i].first;
        marks += i ? ", ?" : "?";
    }
    OdbcStatement ins(db, "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
    int n = 1;
    for (const auto& v : cols) Bind(ins, n++, v.second);
    return ins.Execute() ? std::string() : table + " " + ins.error();
}

// The `count` rows that `where` finds, equal in every column (`whole`), as one update of the first
// would leave them: removed, then the first added again with `values` and the others as they were,
// all or nothing. Returns the error text, empty on success.
std::string Rewrite(OdbcConnection& db, const std::string& table, const std::string& where,
                    const std::function<void(OdbcStatement&, int)>& bindWhere, const std::vector<OdbcColumn>& columns,
                    const std::vector<std::optional<Value>>& whole, const Columns& values, long count)
{
    Columns kept, first;
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i]) kept.emplace_back(columns[i].name, *whole[i]);
    for (const auto& c : kept)
        if (std::none_of(values.begin(), values.end(), [&](const auto& v) { return v.first == c.first; }))
            first.push_back(c);
    first.insert(first.end(), values.begin(), values.end());
    if (std::string e = db.Begin(); !e.empty()) return table + " " + e;
    std::string error;
    {
        OdbcStatement del(db, "DELETE FROM " + table + " WHERE " + where);
        bindWhere(del, 1);
        if (!del.Execute()) error = table + " " + del.error();
        else if (del.RowCount() != count) error = table + " 更新する行が見つかりません";
    }
    if (error.empty()) error = Insert(db, table, first);
    for (long i = 1; i < count && error.empty(); ++i) error = Insert(db, table, kept);
    const std::string ended = db.End(error.empty());
    return !error.empty() ? error : ended.empty() ? std::string() : table + " " + ended;
}

// Adds the row of the keys when none exists, else updates the first row of the keys DYNA returns:
// another row of the same keys (a second reading of the day) keeps its values, also when the
// columns written hold the same values in both (typically empty). The first row is updated by its
// row identity, read with it. Where the table has no row identity and other rows equal the first in
// every column, the update reaches them too; each is added again as it was, so the table ends as
// if the first alone had been updated. Returns the error text, empty on success.
std::string Upsert(OdbcConnection& db, const std::string& table, const Columns& keys, const Columns& values)
{
    std::string where;
    for (size_t i = 0; i < keys.size(); ++i) where += (i ? " AND " : "") + keys[i].first + " = ?";
    const std::vector<OdbcColumn> identity = OdbcRowIdentity(db, table);
    if (identity.empty()) return table + " 行を特定する列がありません";
    std::string idCols;
    for (size_t i = 0; i < identity.size(); ++i) idCols += (i ? ", " : "") + identity[i].name;
    bool exists = false;
    std::vector<std::optional<Value>> id;
    {
        // Read, and its cursor closed, before the row is written.
        OdbcStatement first(db, "SELECT " + idCols + " FROM " + table + " WHERE " + where);
        for (size_t i = 0; i < keys.size(); ++i) Bind(first, static_cast<int>(i + 1), keys[i].second);
        if (!first.Execute()) return table + " " + first.error();
        exists = first.Fetch();
        if (!first.ok()) return table + " " + first.error();
        const auto read = [&] {
            std::vector<std::optional<Value>> row;
            for (size_t i = 0; i < identity.size(); ++i)
                row.push_back(Held(first, static_cast<int>(i + 1), identity[i].number ? Num(0) : Txt({})));
            return row;
        };
        if (exists) id = read();
        if (!first.ok()) return table + " " + first.error();
    }
    if (exists) {
        if (values.empty()) return {};
        std::string set, same;
        for (size_t i = 0; i < values.size(); ++i) set += (i ? ", " : "") + values[i].first + " = ?";
        // A number is found within the last digits a driver may have rounded on its way.
        for (size_t i = 0; i < identity.size(); ++i)
            same += " AND " + (!id[i] ? identity[i].name + " IS NULL"
                               : id[i]->kind == Value::Text ? identity[i].name + " = ?"
                                                            : "ABS(" + identity[i].name + " - ?) <= ?");
        const auto bindRow = [&](OdbcStatement& st, int n) {
            for (const auto& k : keys) Bind(st, n++, k.second);
            for (const auto& held : id)
                if (held) {
                    Bind(st, n++, *held);
                    if (held->kind != Value::Text) st.BindDouble(n++, Tolerance(held->number));
                }
        };
        // Where the table has no row identity, rows equal to the first in every column are reached
        // by its update as well: each is kept as it was, so only the first takes the new values.
        const std::vector<OdbcColumn> columns = OdbcTableColumns(db, table);
        std::vector<std::optional<Value>> whole;
        long reached = 0;
        if (!columns.empty()) {
            std::string names;
            for (size_t i = 0; i < columns.size(); ++i) names += (i ? ", " : "") + columns[i].name;
            OdbcStatement rows(db, "SELECT " + names + " FROM " + table + " WHERE " + where + same);
            bindRow(rows, 1);
            if (!rows.Execute()) return table + " " + rows.error();
            while (rows.Fetch())
                if (reached++ == 0)
                    for (size_t i = 0; i < columns.size(); ++i)
                        whole.push_back(Held(rows, static_cast<int>(i + 1), columns[i].number ? Num(0) : Txt({})));
            if (!rows.ok()) return table + " " + rows.error();
        }
        if (reached > 1) return Rewrite(db, table, where + same, bindRow, columns, whole, values, reached);
        OdbcStatement up(db, "UPDATE " + table + " SET " + set + " WHERE " + where + same);
        int n = 1;
        for (const auto& v : values) Bind(up, n++, v.second);
        bindRow(up, n);
        if (!up.Execute()) return table + " " + up.error();
        return up.RowCount() == 0 ? table + " 更新する行が見つかりません" : std::string();
    }
    Columns all = keys;
    all.insert(all.end(), values.begin(), values.end());
    return Insert(db, table, all);
}

// A measurement to write as a number; a text that is not a number stops the routine.
bool AddNumber(Columns& cols, const char* name, const std::string& text, std::string& error)
{
    if (text.empty()) return true;
    auto v = ToNumber(text);
    if (!v) {
        error = std::string(name) + " が数値ではありません: " + text;
        return false;
    }
    cols.emplace_back(name, Num(*v));
    return true;
}

bool BirthData(OdbcConnection& db, const std::string& chartNo, std::string& era, std::string& year,
               std::string& month, std::string& day)
{
    era = year = month = day = "";
    OdbcStatement st(db, "SELECT 年号, 生年, 月, 日 FROM 患者マスター WHERE カルテ番号 = ?");
    Bind(st, 1, KeyOf(chartNo));
    if (!st.Execute() || !st.Fetch()) return false;
    era = st.Text(1).value_or("");
    year = st.Text(2).value_or("");
    month = st.Text(3).value_or("");
    day = st.Text(4).value_or("");
    return st.ok();
}

std::string TwoDigits(const std::string& s)
{
    auto v = ToNumber(s);
    if (!v) return s;
    long n = static_cast<long>(*v);
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

std::optional<DynaVisit> DynaJyusinGet(OdbcConnection& db, std::string_view patientId, std::string_view ymd)
{
    std::string id = PlainNumber(patientId);
    if (id.empty() || id[0] == '-') return std::nullopt;
    // The chart numbers of the ID are the ID with one more digit; they are whole numbers, so an
    // ID with decimals or too long for one has none.
    auto low = WholeNumber(id + "0");
    auto high = WholeNumber(id + "9");
    if (!low || !high) return std::nullopt;
    OdbcStatement st(db, "SELECT カルテ番号, 受診日, 受診コード FROM 受診 WHERE カルテ番号 BETWEEN ? AND ? "
                         "ORDER BY カルテ番号 DESC, 受診日 DESC");
    st.BindInt64(1, *low);
    st.BindInt64(2, *high);
    if (!st.Execute()) return std::nullopt;
    // The visit date is compared as its year, month and day, whatever the driver's date form.
    while (st.Fetch()) {
        auto chart = st.Text(1);
        auto date = st.Text(2);
        auto code = st.Text(3);
        if (!date || qz::Trim(*date).empty()) continue;
        if (DigitsOf(*date).substr(0, 8) == ymd) return DynaVisit{PlainNumber(chart.value_or("")), PlainNumber(code.value_or(""))};
    }
    return std::nullopt;
}

void TeiseiMarkDyna(std::string_view kind, std::string_view mark, std::string& result)
{
    auto in = [&](std::initializer_list<std::string_view> l) { return std::find(l.begin(), l.end(), mark) != l.end(); };
    const bool k2 = kind == "2";
    if (mark == "-") result = k2 ? "正" : "(-)";
    else if (in({"+-", "+/-", "-+", "-/+"})) result = k2 ? "正" : "(+-)";
    else if (in({"+", "1+", "+1"})) result = "(+)";
    else if (in({"++", "2+", "+2"})) result = "(2+)";
    else if (in({"+++", "3+", "+3"})) result = "(3+)";
    else if (in({"++++", "4+", "+4"})) result = "(4+)";
    else if (in({"+++++", "5+", "+5"})) result = "(5+)";
    else if (!k2) result = mark;
}

std::string WarekiToSeireki(std::string_view era, std::string_view year)
{
    std::string western;
    qz::WarekiToSeireki(era, year, western);
    return western;
}

std::optional<Age> AgeAt(std::string_view birthYmd, std::string_view refYmd)
{
    Age a;
    if (qz::AgeCalc(birthYmd, refYmd, a.years, a.months) != 0) return std::nullopt;
    return a;
}

std::optional<StandardWeight> StandardWeightOf(double h, double w)
{
    double sw = qz::RoundOff(h * (h * 0.01) * 0.01 * 22, 1);
    if (sw == 0) return std::nullopt;
    return StandardWeight{sw, qz::RoundOff((w / sw - 1) * 100, 0)};
}

std::string DynaSyojyoSet(OdbcConnection& db, const DynaVisit& v, std::string_view ymd, std::string_view hms,
                          const DynaVitals& x, bool withTime, bool bloodPressure, bool chartText,
                          const std::function<void(const std::string&, const std::string&)>& showError,
                          TargetPlan* plan)
{
    std::string date = DateSlashed(ymd);
    std::string t(hms);
    if (withTime && t.size() >= 6) date += " " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
    const Value visit = KeyOf(v.visitCode);
    const Value chart = KeyOf(v.chartNo);
    std::string error;

    bool bpRow = !x.weight.empty() || !x.bmi.empty() ||
                 (bloodPressure && (!x.systolic.empty() || !x.diastolic.empty() || !x.pulse.empty()));
    if (bpRow) {
        Columns cols = {{"カルテ番号", chart}};
        if (bloodPressure && (!AddNumber(cols, "SP", x.systolic, error) || !AddNumber(cols, "DP", x.diastolic, error) ||
                              !AddNumber(cols, "PR", x.pulse, error)))
            return error;
        if (!AddNumber(cols, "体重", x.weight, error) || !AddNumber(cols, "BMI", x.bmi, error)) return error;
        error = Upsert(db, "受診症状血圧", {{"受診コード", visit}, {"受診日", Txt(date)}}, cols);
        if (!error.empty()) return error;
    }
    if (x.height.empty() && x.weight.empty()) return {};

    Columns growth = {{"カルテ番号", chart}};
    if (!AddNumber(growth, "身長", x.height, error) || !AddNumber(growth, "体重", x.weight, error) ||
        !AddNumber(growth, "肥満度", x.bmi, error))
        return error;
    std::string era, year, month, day;
    if (BirthData(db, v.chartNo, era, year, month, day)) {
        static const std::pair<const char*, const char*> eras[] = {
            {"明治", "M"}, {"大正", "T"}, {"昭和", "S"}, {"平成", "H"}, {"令和", "R"}};
        std::string letter;
        for (const auto& [name, l] : eras)
            if (era == name) letter = l;
        // An age that cannot be counted is shown and leaves the stored one as it is.
        if (auto age = AgeAt(WarekiToSeireki(letter, year) + TwoDigits(month) + TwoDigits(day), ymd)) {
            growth.emplace_back("年齢", Int(age->years));
            growth.emplace_back("月", Int(age->months));
        } else if (showError) {
            showError(qz::kTypeMismatchText, qz::kAgeCalcTitle);
        }
    }
    error = Upsert(db, "小児科_成長", {{"受診コード", visit}, {"日付", Txt(date)}}, growth);
    if (!error.empty() || !chartText) return error;

    long next = 10;
    {
        OdbcStatement st(db, "SELECT 順番 FROM 受診症状 WHERE 受診コード = ? AND カルテ番号 = ? ORDER BY 順番 DESC");
        Bind(st, 1, visit);
        Bind(st, 2, chart);
        if (!st.Execute()) return "受診症状 " + st.error();
        if (st.Fetch()) next = CellInt(st.Text(1).value_or("0")) + 10;
    }
    std::vector<std::string> lines = {"　　－計測－"};
    auto h = ToNumber(x.height), w = ToNumber(x.weight);
    if (!x.height.empty() && !h) return "身長 が数値ではありません: " + x.height;
    if (!x.weight.empty() && !w) return "体重 が数値ではありません: " + x.weight;
    if (h && w) lines.push_back(" 身長 " + DoubleText(*h) + " Cm 　 体重 " + DoubleText(*w) + " Kg");
    else if (h) lines.push_back(" 身長 " + DoubleText(*h) + " Cm");
    else lines.push_back(" 体重 " + DoubleText(*w) + " Kg");
    if (h && w) {
        // A height too small to give a standard weight cannot give a degree of obesity either.
        if (auto s = StandardWeightOf(*h, *w))
            lines.push_back(" ＳＷ " + DoubleText(s->sw) + "　" + DoubleText(s->ob) + "% 　ＢＭＩ " + x.bmi);
    }
    // The position of the first line, kept with a pending send before the lines are added: a send
    // made again after a kill adds at that position what is not there yet.
    bool again = false;
    if (plan) next = plan->RowsPlace("受診症状", next, again);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (again) {
            OdbcStatement there(db, "SELECT COUNT(*) FROM 受診症状 WHERE 受診コード = ? AND カルテ番号 = ? AND 順番 = ?");
            Bind(there, 1, visit);
            Bind(there, 2, chart);
            there.BindInt(3, next + static_cast<long>(i) * 10);
            if (!there.Execute() || !there.Fetch()) return "受診症状 " + there.error();
            if (CellInt(there.Text(1).value_or("0")) > 0) continue;
        }
        OdbcStatement ins(db, "INSERT INTO 受診症状 (受診コード, カルテ番号, 順番, 症状) VALUES (?, ?, ?, ?)");
        Bind(ins, 1, visit);
        Bind(ins, 2, chart);
        ins.BindInt(3, next + static_cast<long>(i) * 10);
        ins.BindText(4, lines[i]);
        if (!ins.Execute()) return "受診症状 " + ins.error();
    }
    if (plan) plan->RowsAdded();
    return {};
}

std::string DynaKenyouSet(OdbcConnection& db, const DynaVisit& v, std::string_view ymd, const DynaUrine& u)
{
    const std::pair<const char*, const std::string*> marks[] = {{"蛋白", &u.protein}, {"糖", &u.glucose},
                                                                {"潜血", &u.blood},   {"ウロ", &u.urobilinogen},
                                                                {"白血球", &u.leukocytes}, {"ケトン体", &u.ketones}};
    Columns cols = {{"カルテ番号", KeyOf(v.chartNo)}};
    bool any = false;
    for (const auto& [name, value] : marks) {
        if (value->empty()) continue;
        any = true;
        cols.emplace_back(name, Txt(*value));
    }
    if (!any) return {};
    if (auto ph = ToNumber(u.ph)) cols.emplace_back("ＰＨ", Num(*ph));
    return Upsert(db, "受診症状検尿", {{"受診コード", KeyOf(v.visitCode)}, {"受診日", Txt(DateSlashed(ymd))}},
                  cols);
}

} // namespace qz::send
