#include "main/reports/ResultReports.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"
#include "main/reports/BiochemistryReport.h"
#include "main/reports/TestReport.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/Judgement.h"
#include "main/send/values/VbText.h"

namespace qz::reports {

namespace {

// Value column of each biochemistry item; its flag is 40 columns on (20 for the blood count).
const std::map<std::string, int>& PeriodColumns()
{
    static const std::map<std::string, int> columns = [] {
        std::map<std::string, int> m;
        const auto item = [](const char* instrument, int n) {
            char code[16];
            std::snprintf(code, sizeof code, "%s%03d", instrument, n);
            return std::string(code);
        };
        for (int i = 0; i < 23; ++i) m[item("1380", 10 + 10 * i)] = 21 + i;
        for (int i = 0; i < 15; ++i) m[item("9998", 10 + 10 * i)] = 44 + i;
        m["1260010"] = 110;
        m["1260020"] = 111;
        m["1260030"] = 112;
        m["1260040"] = 113;
        m["1260080"] = 114;
        return m;
    }();
    return columns;
}

// Value column k of each test-report item (mark k+40, bounds k+80 and k+120).
const std::map<std::string, int>& TestColumns()
{
    static const std::map<std::string, int> columns = {
        {"100001", 21},  {"100002", 22},  {"100003", 23},  {"100004", 24},  {"100005", 25},  {"100006", 26},
        {"100007", 27},  {"100008", 28},  {"100009", 29},  {"100010", 30},  {"100011", 31},  {"100012", 32},
        {"100013", 33},  {"2570090", 34}, {"2570100", 35}, {"2570120", 36}, {"2570130", 37}, {"2570110", 38},
        {"100018", 38},  {"2570080", 39}, {"100019", 39},  {"100020", 40},  {"100021", 41},  {"100023", 42},
        {"100024", 43},  {"100025", 44},  {"100026", 45},  {"100027", 46},
    };
    return columns;
}

std::string NoSlashes(std::string d)
{
    return qz::ReplaceAll(d, "/", "");
}

// One item row of a patient-date pair, with the header fields the reports take from it.
struct ItemRow {
    std::string ymd, patientId, code, name, value;
};

// First pass: the live (patient, date) pairs of the period that `wanted` accepts, in order of ID
// and date, each once.
std::vector<PatientDate> PairsOfPeriod(qz::sql::Database& db, const std::string& from, const std::string& to,
                                       const std::function<bool(const PatientDate&)>& wanted)
{
    std::vector<PatientDate> pairs;
    qz::sql::Statement st(db, "SELECT KANJYAID, KENSAYMD FROM T_KENSAHEAD WHERE KENSAYMD BETWEEN ?1 AND ?2 "
                              "AND IFNULL(DELETEFLG, '') <> '1' GROUP BY KANJYAID, KENSAYMD "
                              "ORDER BY KANJYAID, KENSAYMD");
    st.bindAll(from, to);
    while (st.step()) {
        PatientDate p{st.text(0), st.text(1)};
        if (p.first.empty() || !wanted(p)) continue;
        pairs.push_back(std::move(p));
    }
    return pairs;
}

// Second pass for one pair: every item of the pair's live headers, header by header in key order
// and items in their stored order, so that of two rows of one code the later one wins.
std::vector<ItemRow> ItemsOfPair(qz::sql::Database& db, const PatientDate& pair)
{
    std::vector<ItemRow> rows;
    qz::sql::Statement st(db, "SELECT h.KENSAYMD, h.KANJYAID, b.KENSACD, b.KENSANAME, b.KENSADT "
                              "FROM T_KENSAHEAD h JOIN T_KENSABODY b ON b.KEYNO = h.KEYNO "
                              "WHERE h.KANJYAID = ?1 AND h.KENSAYMD = ?2 AND IFNULL(h.DELETEFLG, '') <> '1' "
                              "ORDER BY h.KEYNO, b.RENBAN");
    st.bindAll(pair.first, pair.second);
    while (st.step()) rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    return rows;
}

qz::send::Judgement Judge(const ResultSources& src, const ItemRow& item, const std::string& sex)
{
    qz::send::Judgement j;
    if (!src.kijyun) return j;
    // Rows of the master for this item's instrument or for every instrument.
    const int row = qz::send::KijyunFind(*src.kijyun, item.name, qz::Left(item.code, 4));
    if (row >= 0) qz::send::KijyunHantei((*src.kijyun)[static_cast<size_t>(row)], sex, item.value, src.femaleForUnknown, j);
    return j;
}

void PutDate(ReportFields& f, const std::string& ymd)
{
    if (ymd.empty()) return;
    f[1] = qz::Left(ymd, 4);
    f[2] = qz::Mid(ymd, 5, 2);
    f[3] = qz::Right(ymd, 2);
}

// The white blood count is printed in hundreds: 6.5 becomes "650"; a value that is no number "0".
std::string WbcInHundreds(const std::string& value)
{
    if (!qz::IsNumeric(value)) return "0";
    const float v = qz::CStrtof(qz::Trim(value).c_str(), nullptr);
    const std::string times100 = qz::send::BairituHenkan(2, v);
    return qz::send::SingleText(qz::CStrtof(times100.c_str(), nullptr));
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

using RowFiller =
    std::function<void(ReportFields&, const ItemRow&, const qz::db::Patient&, const std::string& examYmd)>;

// Both passes: one report per accepted pair of the period; each item row of the pair sets the
// date and patient ID of its report and is then handed to `fill` with the patient record (read
// once per report) and the examination date.
ReportTable GatherPairs(const ResultSources& src, const std::string& from, const std::string& to,
                        const std::function<bool(const PatientDate&)>& wanted, const RowFiller& fill)
{
    ReportTable table;
    if (!src.db) return table;
    for (const PatientDate& pair : PairsOfPeriod(*src.db, NoSlashes(from), NoSlashes(to), wanted)) {
        ReportFields& f = table.emplace_back();
        qz::db::Patient patient;
        bool patientRead = false;
        std::string examYmd;
        for (const ItemRow& item : ItemsOfPair(*src.db, pair)) {
            if (!item.ymd.empty()) {
                examYmd = item.ymd;
                PutDate(f, item.ymd);
            }
            if (!item.patientId.empty()) {
                f[4] = item.patientId;
                if (!patientRead) qz::db::KanjyaGet(*src.db, item.patientId, patient);
                patientRead = true;
            }
            fill(f, item, patient, examYmd);
        }
    }
    return table;
}

} // namespace

ReportTable GatherPeriodReport(const ResultSources& src, std::string from, std::string to,
                               const std::vector<std::string>& ids)
{
    const std::set<std::string> wanted(ids.begin(), ids.end());
    return GatherPairs(
        src, from, to, [&](const PatientDate& p) { return wanted.count(p.first) > 0; },
        [&](ReportFields& f, const ItemRow& item, const qz::db::Patient& patient, const std::string&) {
            if (!item.patientId.empty()) f[5] = patient.name;
            const auto col = PeriodColumns().find(item.code);
            if (col == PeriodColumns().end()) return;
            const int k = col->second;
            f[k] = item.code == "1260010" ? WbcInHundreds(item.value) : item.value;
            f[k < 110 ? k + 40 : k + 20] = Judge(src, item, patient.sex).flag;
        });
}

ReportResult ExlOutKikan(const ReportContext& ctx, const ResultSources& src, const std::string& from,
                         const std::string& to, const std::vector<std::string>& ids)
{
    ReportResult none;
    none.title = kBiochemistryTitle;
    if (src.printMode != "3") return none;
    const ReportTable table = GatherPeriodReport(src, from, to, ids);
    if (table.empty()) return none;
    return SeikaReportPrint(ctx, table);
}

ReportTable GatherTestReport(const ResultSources& src, std::string from, std::string to,
                             const std::vector<PatientDate>& selected)
{
    const std::set<PatientDate> wanted(selected.begin(), selected.end());
    return GatherPairs(
        src, from, to, [&](const PatientDate& p) { return wanted.count(p) > 0; },
        [&](ReportFields& f, const ItemRow& item, const qz::db::Patient& patient, const std::string& examYmd) {
            if (!item.patientId.empty()) {
                f[5] = patient.name;
                f[6] = patient.kana;
                f[7] = patient.sex;
                // Age in whole years on the examination day, the fraction dropped (a birth date
                // within a year after the examination gives 0). Eight digits that are no calendar
                // date ("19800231", an examination dated "00000000") give no age.
                const bool born = patient.birthYmd.size() == 8 && AllDigits(patient.birthYmd);
                const bool dated = born && qz::IsYmdDate(patient.birthYmd) && qz::IsYmdDate(examYmd);
                f[8] = born ? qz::Left(patient.birthYmd, 4) + "/" + qz::Mid(patient.birthYmd, 5, 2) + "/" +
                                  qz::Right(patient.birthYmd, 2)
                            : std::string();
                f[9] = std::to_string(dated ? (std::stol(examYmd) - std::stol(patient.birthYmd)) / 10000 : 0);
            }
            const auto col = TestColumns().find(item.code);
            if (col == TestColumns().end()) return;
            const int k = col->second;
            const qz::send::Judgement j = Judge(src, item, patient.sex);
            f[k] = item.value;
            f[k + 40] = j.flag == "H" ? "↑" : j.flag == "L" ? "↓" : "";
            f[k + 80] = j.low;
            f[k + 120] = j.high;
        });
}

ReportResult ExlOutTrend(const ReportContext& ctx, const ResultSources& src, const std::string& from,
                         const std::string& to, const std::vector<PatientDate>& selected)
{
    ReportResult none;
    none.title = kTestReportTitle;
    if (src.printMode != "4") return none;
    const ReportTable table = GatherTestReport(src, from, to, selected);
    if (table.empty()) return none;
    return KensaReportPrint(ctx, table);
}

} // namespace qz::reports
