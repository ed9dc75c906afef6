// Siemens 348 (0650): one report up to EOT of named rows; rows end at FS (28), fields at GS (29),
// the report part opens and closes with RS (30). Date, time, patient and sample come from named
// rows, every other row with a value is a result.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

#include <algorithm>

namespace qz::parsers::bloodgas {

using chemistry::CodeFromList;

namespace {

constexpr char kRs = '\x1e', kFs = '\x1c', kGs = '\x1d';

constexpr const char* kKeywords[] = {
    "aCaCa++", "aCaCl-", "aCaHct", "aCaK+", "aCaNa+", "aCaPCO2", "aCapH", "aCaPO2", "aCdCa++", "aCdCl-",
    "aCdHct", "aCdK+", "aCdNa+", "aCdPCO2", "aCdpH", "aCdPO2", "aCmCa++", "aCmCl-", "aCmHct", "aCmK+",
    "aCmNa+", "aCmPCO2", "aCmpH", "aCmPO2", "aSaCa++", "aSaCl-", "aSaK+", "aSaNa+", "aSaPCO2", "aSapH",
    "aSaPO2", "aSdCa++", "aSdCl-", "aSdK+", "aSdNa+", "aSdPCO2", "aSdpH", "aSdPO2", "aSmCa++", "aSmCl-",
    "aSmK+", "aSmNa+", "aSmPCO2", "aSmpH", "aSmPO2", "ca/A", "cA-aDO2", "cAnGap", "cBE(vt)", "cBE(vv)",
    "cCa++", "cHCO3act", "cHCO3std", "cO2(CT)", "cO2SAT", "cPCO2", "cpH", "cPO2", "cPO2/FIO2", "ctCO2",
    "ctHb(est)", "iFIO2", "iTEMP", "itHb", "mBP", "mCa++", "mCl-", "mHct", "mK+", "mNa+",
    "mPCO2", "mpH", "mPO2", "rDEVICE", "sHQmCa++", "sHQmCl-", "sHQmHct", "sHQmK+", "sHQmNa+", "sHQmPCO2",
    "sHQmpH", "sHQmPO2", "sLQmCa++", "sLQmCl-", "sLQmHct", "sLQmK+", "sLQmNa+", "sLQmPCO2", "sLQmpH", "sLQmPO2"};

constexpr const char* kNamedRows[] = {"aMOD", "iIID", "rTYPE", "rDATE", "iPID", "rSEQ", "rTIME", "iOID", "rDEVICE"};

struct FlagPrefix {
    const char* prefix;
    const char* flag;
    const char* comment;
};
constexpr FlagPrefix kFlags[] = {{"L", "L", ""},
                                 {"H", "H", ""},
                                 {"<", "", "レポーティングレンジより低い"},
                                 {">", "", "レポーティングレンジより高い"},
                                 {"NEP", "", "ノーエンドポイント"},
                                 {"BUB", "", "気泡混入又は検体不足"},
                                 {"SPLIT", "", "スプリットキャピラリー検体"},
                                 {"UNCOR", "", "不正確な測定値(Hctだけ対象)"},
                                 {"TEMP", "", "測定温度が不安定"}};

using Row = std::vector<std::string>; // keyword, value, unit, flag, ...

// The rows of the report part: row 0 is what stands before the first FS.
std::vector<Row> CutRows(const std::string& record, std::size_t start)
{
    std::vector<Row> rows(1);
    std::size_t from = start;
    for (std::size_t i = start; i < record.size(); ++i) {
        const char ch = record[i];
        if (ch == kRs)
            break;
        if (ch == kGs) {
            rows.back().push_back(record.substr(from, i - from));
            from = i + 1;
        } else if (ch == kFs) {
            rows.emplace_back();
            from = i + 1;
        }
    }
    for (Row& r : rows)
        r.resize(std::max<std::size_t>(r.size(), 4));
    return rows;
}

// "Feb", "FEB" and "feb" name the same month.
std::string MonthNumber(const std::string& name)
{
    std::string m = qz::AsciiLower(name);
    if (!m.empty())
        m[0] = static_cast<char>(m[0] - 'a' + 'A');
    return capture::MonthDateEdit(m);
}

} // namespace

void BloodGas348Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    if (CharLen(record) < 10 || qz::Mid(record, 2, 4) == "CAL_")
        return;
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    run.OpenResultFile();
    const std::size_t rs = record.find(kRs, 1);
    if (rs == std::string::npos) {
        run.Malformed(record, "レコード区切りのないレポート");
        run.HandOver();
        return;
    }
    const std::vector<Row> rows = CutRows(record, rs + 1);
    auto named = [&](const char* keyword) -> const Row* {
        const Row* found = nullptr;
        for (const Row& r : rows)
            if (r[0] == keyword)
                found = &r;
        return found;
    };
    if (const Row* r = named("rDATE")) {
        const std::string& d = (*r)[1];
        run.line.KensaYmd = "20" + qz::Mid(d, 6, 2) + MonthNumber(qz::Mid(d, 3, 3)) + qz::Left(d, 2);
    }
    if (const Row* r = named("rTIME"))
        run.line.KensaHm = qz::Left((*r)[1], 2) + qz::Right((*r)[1], 2) + "00";
    if (const Row* r = named("rSEQ"))
        run.line.KentaiNo = (*r)[1];
    const Row* pid = named("iPID");
    run.SetPatientIdAsCut(pid ? (*pid)[1] : std::string());

    for (std::size_t k = 1; k < rows.size(); ++k) {
        const Row& r = rows[k];
        if (r[0].empty() || r[1].empty() ||
            std::find_if(std::begin(kNamedRows), std::end(kNamedRows), [&](const char* n) { return r[0] == n; }) !=
                std::end(kNamedRows))
            continue;
        run.line.KensaName = r[0];
        run.line.Tani = r[2];
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        for (const FlagPrefix& f : kFlags) {
            if (!r[3].empty() && r[3].rfind(f.prefix, 0) == 0) {
                run.line.IjyoFlg = f.flag;
                run.line.Comment = f.comment;
                break;
            }
        }
        run.line.KensaCd = CodeFromList(r[0], kKeywords, "0650", 10, true);
        run.line.KentaiNo = SampleNo6(run.line.KentaiNo);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(r[1]));
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
