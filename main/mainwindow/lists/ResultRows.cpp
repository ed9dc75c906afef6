/*
 * Builds display-ready rows for the result lists and the per-patient summary table from
 * T_KENSAHEAD. FillResultList assembles its SQL and bind values together, reads the matching
 * records, fetches their patients in one call and lets BuildRow turn each record into texts and a
 * colour. BuildSummary reads one date in patient order, so a change of patient ID starts a new
 * row, and fills in the names afterwards. Both leave deleted records to the same setting test, and
 * no state is kept here between calls.
 */
#include "main/mainwindow/lists/ResultRows.h"

#include "main/database/Hospital.h"
#include "main/detail/DetailRules.h"
#include "base/database/Kanjya.h"
#include "main/foundation/CodeNames.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Sqlite.h"

#include <chrono>
#include <cstdlib>

namespace qz::lists {
namespace {

using qz::sql::Statement;

// Strips ASCII blanks only; a text of nothing but blanks becomes empty, while a full-width blank
// still counts as content.
std::string TrimHalf(std::string_view s)
{
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Works byte by byte on UTF-8. The three-byte test cannot match in the middle of another
// character, because E3 is a lead byte and never a continuation byte; near the end substr simply
// returns fewer bytes.
std::string RemoveBlanks(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ') { ++i; continue; }
        if (s.substr(i, 3) == "\xE3\x80\x80") { i += 3; continue; }  // full-width blank
        out += s[i++];
    }
    return out;
}

// Deleted records are listed only where the setting reads as false, as in the detail windows.
bool HidesDeleted(std::string_view deleteDisp) { return !qz::detail::ShowDeleted(deleteDisp); }

// Indexed by the status box position, so the order must follow the box: position 4 gives "30".
// Position 0 adds no condition and its entry is not used.
const char* const kSearchStatus[] = {"", "0", "10", "20", "30", "35", "98", "99"};

// One header row as the query gives it.
struct HeaderRow {
    // Filled by position from the SELECT in FillResultList, so members and selected columns must
    // keep the same order: remark is KOMOKU02, orderNo KOMOKU04 and orderValue KOMOKU09.
    std::string keyNo, kikiName, ymd, hm, sampleNo, status, kanjyaId, remark, orderNo, orderValue;
};

using Patients = std::unordered_map<std::string, qz::db::Patient>;

// A patient ID that is not in the map still gives a row: name, kana and birth stay empty, so there
// is neither a name mismatch nor an age.
ResultRow BuildRow(const Patients& patients, const HeaderRow& h, bool showNameCheckMark, std::string_view todayYmd)
{
    ResultRow r;
    r.keyNo = h.keyNo;
    r.kikiName = h.kikiName;
    r.status = h.status;
    r.kanjyaId = h.kanjyaId;
    std::string name, kana, birth;
    if (auto p = patients.find(h.kanjyaId); p != patients.end()) {
        name = p->second.name;
        kana = p->second.kana;
        // Any other length leaves birth empty, which also suppresses the age below.
        if (p->second.birthYmd.size() == 8)
            qz::DateEdit(p->second.birthYmd, birth, "1");
    }
    // Blanks are taken out of the kana only and the remark is compared as stored: kana "ﾔﾏﾀﾞ ﾀﾛｳ"
    // matches remark "ﾔﾏﾀﾞﾀﾛｳ". If either side is missing there is nothing to compare, so no
    // mismatch is reported.
    r.nameCheck = !h.remark.empty() && !kana.empty() && RemoveBlanks(kana) != h.remark;

    std::string d, t;
    qz::DateEdit(h.ymd, d, "1");
    qz::TimeEdit(h.hm, t, "1");
    r.dateTime = d + " " + t;
    // The trimmed copies only decide whether a value is present; the text shown keeps its blanks.
    // Order number "12" with value "A" gives "12【A】".
    if (!TrimHalf(h.orderNo).empty()) {
        r.number = h.orderNo;
        if (!TrimHalf(h.orderValue).empty())
            r.number += "【" + h.orderValue + "】";
    } else {
        r.number = h.sampleNo;
    }
    r.statusText = StatusColumn(h.status, r.nameCheck, showNameCheckMark);
    r.colour = StatusColour(h.status);

    r.nameText = name;
    // The remark is appended on every mismatch, also in the search list, where the "▲" mark is not
    // drawn.
    if (r.nameCheck)
        r.nameText += "(" + h.remark + ")";
    if (!birth.empty()) {
        // A birth date that is no calendar date shows no age rather than a wrong one.
        if (auto age = AgeYears(birth, todayYmd))
            r.nameText += "(" + std::to_string(*age) + ")";
    }
    return r;
}

} // namespace

// The result is spliced into the SQL, since a sort column cannot be passed as a bound value. It
// must therefore stay one of these literals.
const char* OrderByClause(std::string_view viewOrder)
{
    if (viewOrder == "2") return "KENSAKIKINAME ASC, KENTAINO DESC, KEYNO DESC";
    if (viewOrder == "3") return "KENSAYMD DESC, KENSAHM DESC";
    if (viewOrder == "4") return "KANJYAID ASC";
    if (viewOrder == "5") return "STATUS ASC";
    return "KEYNO DESC";
}

std::string StatusName(std::string_view status)
{
    std::string name;
    qz::StatusEdit(status, name, "1");
    return name;
}

// The mismatch mark takes the place of "○" or of the full-width blank, but "98" and "99" keep
// their own sign whatever the name check says. The blank keeps unmarked names in line with marked
// ones.
std::string StatusColumn(std::string_view status, bool nameCheck, bool showNameCheckMark)
{
    const bool mark = nameCheck && showNameCheckMark;
    std::string prefix;
    if (status == "30") prefix = mark ? "▲" : "○";
    else if (status == "98") prefix = "×";
    else if (status == "99") prefix = "●";
    else prefix = mark ? "▲" : "　";
    return prefix + StatusName(status);
}

RowColour StatusColour(std::string_view status)
{
    if (status == "30") return RowColour::Blue;
    if (status == "98") return RowColour::Yellow;
    if (status == "99") return RowColour::Red;
    return RowColour::Default;
}

// The numeric difference counts a year only once month and day are reached: birth 19900615 gives
// 339999, so 33, on 20240614 and 340000, so 34, on 20240615.
std::optional<int> AgeYears(std::string_view birthSlashed, std::string_view todayYmd)
{
    std::string ymd;
    qz::DateEdit(birthSlashed, ymd, "3");
    if (ymd.size() != 8 || todayYmd.size() != 8)
        return std::nullopt;
    using namespace std::chrono;
    auto num = [](std::string_view s) { return std::atoi(std::string(s).c_str()); };
    year_month_day date{year{num(ymd.substr(0, 4))}, month{static_cast<unsigned>(num(ymd.substr(4, 2)))},
                        day{static_cast<unsigned>(num(ymd.substr(6, 2)))}};
    // atoi accepts signs and stops at other characters, so the parts are trusted only after all
    // eight characters prove to be digits. ok() then rejects dates such as 20230230.
    for (char c : ymd)
        if (c < '0' || c > '9') return std::nullopt;
    if (!date.ok())
        return std::nullopt;
    long diff = std::atol(std::string(todayYmd).c_str()) - std::atol(ymd.c_str());
    // Floor, not truncation: a birth date one day after today gives -1.
    return static_cast<int>(diff >= 0 ? diff / 10000 : -((-diff + 9999) / 10000));
}

std::pair<std::string, std::string> DayRange(ListKind kind, std::string_view todayYmd)
{
    std::string today(todayYmd);
    switch (kind) {
    case ListKind::Yesterday: {
        std::string y = qz::db::AddDaysYmd(today, -1);
        return {y, y};
    }
    // The query's BETWEEN includes both ends: for 20240610 the range runs from 20240603 to
    // 20240610, eight dates.
    case ListKind::Week: return {qz::db::AddDaysYmd(today, -7), today};
    default: return {today, today};
    }
}

ResultList EmptyResultList(const ListOptions& options)
{
    ResultList list;
    list.headers = {"検査番号", "検査名", "検査日", "検体No", "状況", "患者番号", "氏名"};
    if (options.jdome)
        list.headers[0] = "入力番号", list.headers[1] = "名称", list.headers[2] = "入力日";
    return list;
}

ResultList FillResultList(qz::sql::Database& db, ListKind kind, const ListOptions& options, std::string_view todayYmd,
                          const SearchCriteria& search)
{
    std::string sql = "SELECT KEYNO, KENSAKIKINAME, KENSAYMD, KENSAHM, KENTAINO, STATUS, KANJYAID, KOMOKU02,"
                      " KOMOKU04, KOMOKU09 FROM T_KENSAHEAD WHERE ";
    std::vector<std::string> args;
    if (kind == ListKind::Search) {
        // This test also gives the WHERE clause its first condition, so everything added later can
        // start with AND.
        sql += "IFNULL(KEYNO, '') <> ''";
        if (!search.fromYmd.empty() && !search.toYmd.empty()) {
            sql += " AND KENSAYMD BETWEEN ? AND ?";
            args.push_back(search.fromYmd);
            args.push_back(search.toYmd);
        }
    } else {
        auto [from, to] = DayRange(kind, todayYmd);
        sql += "KENSAYMD BETWEEN ? AND ?";
        args.push_back(from);
        args.push_back(to);
    }
    // NULL <> '98' is not true in SQL; without IFNULL, records that have no status would be
    // dropped too.
    if (HidesDeleted(options.deleteDisp))
        sql += " AND IFNULL(STATUS, '') <> '98'";
    if (kind == ListKind::Search) {
        // From here on each "?" and its push_back must stay paired and in order, because the
        // values are bound by position. Choosing "98" while deleted records are hidden yields an
        // empty list.
        if (search.statusIndex >= 1 && search.statusIndex <= 7) {
            sql += " AND STATUS = ?";
            args.push_back(kSearchStatus[search.statusIndex]);
        }
        if (search.kanjyaId) {
            sql += " AND KANJYAID = ?";
            args.push_back(*search.kanjyaId);
        }
    }
    sql += std::string(" ORDER BY ") + OrderByClause(options.viewOrder);

    // The headers are read first, then their patients in a few queries (not one per row).
    std::vector<HeaderRow> headers;
    {
        Statement st(db, sql);
        for (std::size_t i = 0; i < args.size(); ++i)
            st.bind(static_cast<int>(i) + 1, args[i]);
        while (st.step())
            headers.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                               st.text(7), st.text(8), st.text(9)});
    }
    std::vector<std::string> ids;
    ids.reserve(headers.size());
    for (const auto& h : headers)
        ids.push_back(h.kanjyaId);
    const Patients patients = qz::db::KanjyaGetMany(db, ids);
    ResultList list;
    list.rows.reserve(headers.size());
    const bool mark = kind != ListKind::Search;
    for (const auto& h : headers)
        list.rows.push_back(BuildRow(patients, h, mark, todayYmd));

    list.headers = EmptyResultList(options).headers;
    // The first row after sorting decides the heading for the whole list, even if later rows show
    // sample numbers. An empty list keeps the default heading.
    if (!headers.empty() && !TrimHalf(headers.front().orderNo).empty())
        list.headers[3] = "オーダNo";
    return list;
}

SummaryTable BuildSummary(qz::sql::Database& db, std::string_view ymd, const std::optional<std::string>& kanjyaId,
                          const std::array<SlotInfo, 11>& slotInfo, int slotCount, std::string_view deleteDisp)
{
    // Numbered parameters let the patient condition drop out without shifting the date. ORDER BY 1
    // sorts on the IFNULL text, which puts records without a patient ID together under "".
    std::string sql = "SELECT IFNULL(KANJYAID, ''), KEYNO, IFNULL(KENSAKIKICD, ''), STATUS FROM T_KENSAHEAD"
                      " WHERE KENSAYMD = ?1";
    if (HidesDeleted(deleteDisp))
        sql += " AND IFNULL(STATUS, '') <> '98'";
    if (kanjyaId)
        sql += " AND KANJYAID = ?2";
    sql += " ORDER BY 1, KEYNO";
    Statement st(db, sql);
    st.bind(1, ymd);
    if (kanjyaId)
        st.bind(2, *kanjyaId);
    SummaryTable table;
    // Index 0 of the arrays is not a slot, so ten is the highest index that fits their eleven
    // elements.
    slotCount = std::max(0, std::min(slotCount, 10));
    while (st.step()) {
        std::string pid = st.text(0);
        // Comparing with the last row is enough only because the query returns each patient's
        // records one after another.
        if (table.rows.empty() || table.rows.back().kanjyaId != pid) {
            SummaryRow row;
            row.kanjyaId = pid;
            table.rows.push_back(row);
        }
        std::string kiki = st.text(2);
        // The patient keeps a row even if none of the records can be placed. Skipping here also
        // prevents a match with a slot whose code is empty.
        if (kiki.empty())
            continue;
        for (int c = 1; c <= slotCount; ++c) {
            if (slotInfo[static_cast<std::size_t>(c)].mcd == kiki) {
                auto& cell = table.rows.back().cells[static_cast<std::size_t>(c)];
                // Records arrive in ascending KEYNO, so a later one overwrites the cell and the
                // highest remains.
                cell = SummaryCell{kiki, slotInfo[static_cast<std::size_t>(c)].name, st.text(1), st.text(3)};
                break;
            }
        }
    }
    std::vector<std::string> ids;
    for (const auto& row : table.rows)
        ids.push_back(row.kanjyaId);
    const auto patients = qz::db::KanjyaGetMany(db, ids);
    for (auto& row : table.rows)
        if (auto p = patients.find(row.kanjyaId); p != patients.end())
            row.name = p->second.name;
    return table;
}

} // namespace qz::lists
