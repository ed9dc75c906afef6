// Siemens Dimension clinical chemistry systems (1270): field-separated messages; result messages
// give a line per test and up to six computed lines.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "base/foundation/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qz::parsers::chemistry {

namespace {

const char* const kTests[] = {
    "ACP",   "CL",    "GLU",   "LMMB",  "PTN",   "VALP",  "WALT", "ACTM",  "CRBM",  "GLUC",       "LPBN",     "RCRP",
    "VANC",  "WAP",   "AHDL",  "CREA",  "HA1C",  "LTNI",  "SAL",  "FT4L",  "WAST",  "ALB",        "CRP",      "HB1C",
    "LYTE",  "T3",    "LNTP",  "WBLP",  "ALC",   "CSA",   "HCG",  "MALB",  "T4",    "NTP",        "WCE",      "ALDL",
    "CSAE",  "HIL",   "MBI",   "TACR",  "TNI",   "WCHO",  "ALP",  "CTNI",  "IBCT",  "MG",         "TBI",      "TSHL",
    "WCK",   "ALT",   "DBI",   "IGA",   "MMB",   "TBIL",  "WCRE", "AMON",  "DBIL",  "IGG",        "MPA",      "TCO2",
    "WDB",   "AMY",   "DGNA",  "IGM",   "MPO",   "TGL",   "WIP",  "AST",   "DGTX",  "IRON",       "MYO",      "THEO",
    "WLAP",  "BUN",   "DPSA",  "K",     "NA",    "TOBR",  "WLDH", "C3",    "ECO2",  "LA",         "NAPA",     "TP",
    "WPL",   "C4",    "ECRE",  "LDH",   "PALB",  "TPSA",  "WTB",  "CA",    "ETOH",  "LDI",        "PBNP",     "TRIG",
    "WTG",   "CCRP",  "FERR",  "LHCG",  "PCHE",  "TRNF",  "WZTT", "CHOL",  "FPSA",  "LI",         "PHNO",     "TSH",
    "CK",    "FT4",   "LIDO",  "PHOS",  "TU",    "CKI",   "GENT", "LIP",   "PROC",  "UCFP",       "CKMB",     "GGT",
    "LIPL",  "PSA",   "URCA",  "%ISAT", "%MB",   "A/G",   "AGAP", "BN/CR", "FTI",   "GLOB",       "IBIL",     "LDL",
    "OSMO",  "RISK",  "UIBC",  "MBRI",  "%FPSA", "MA/CR", "HB1CI", "XGA",  "XALB",  "EZCR",       "尿中ALB定量", "A/G比",
    "nonHDL-C", "LDL-C", "BNP"};

std::string ErrorComment(const std::string& code)
{
    static const char* const kTexts[] = {"Temperature out of range",
                                         "Calibration expired",
                                         "Assay out of range",
                                         "Absorbance",
                                         "Measurement system (noise, cuvette, etc....)",
                                         "Reagent QC",
                                         "Arithemetic error",
                                         "Never calibrated",
                                         "No reagent",
                                         "Aborted test",
                                         "Processing error",
                                         "Software error",
                                         "Hemoglobin",
                                         "Abnormal reaction",
                                         "Diluted",
                                         "Below assay range",
                                         "Above assay range",
                                         "HIL Interf",
                                         "Clot Detected"};
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        if (code == std::to_string(i + 1))
            return kTexts[i];
    return {};
}

// "05" from "5" when it is a number; other text as it stands.
std::string Two(const std::string& piece)
{
    if (!IsDigits(piece))
        return piece;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", std::atoi(piece.c_str()) % 100);
    return buf;
}

struct Test {
    std::string name, result, unit, error;
};

// A group or test count: empty or not a number gives 1.
int Count(const std::string& field)
{
    std::string t = Trim(field);
    return IsNumber(t) ? static_cast<int>(std::lround(qz::CStrtod(t.c_str(), nullptr))) : 1;
}

} // namespace

void DimensionEdit(ParseRun& run)
{
    const std::string& message = run.Record(0);
    run.RawSave(message);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::vector<std::string> f = Split(ReplaceAll(message, "\x1c", "|"), '|');
    const std::string type = f[0].empty() ? std::string() : Right(f[0], 1);
    if (type == "P" || type == "D" || type == "W" || type == "N" || type == "M" || type == "I" || type == "C") {
        run.LogLine("測定結果以外｡タイプ = " + type + "-- ");
        return;
    }
    run.OpenResultFile();
    if (run.EndIfNoData(message))
        return;
    if (type != "R") {
        run.HandOver();
        return;
    }
    // A message that ends before the first group has no tests, whatever its group count says.
    const bool hasGroups = f.size() > 9;
    f.resize(std::max<std::size_t>(f.size(), 9));
    run.SetPatientId(f[2]);
    run.line.KentaiNo = SampleNo6(Trim(f[3]));
    const std::string s = Trim(f[7]);
    run.line.KensaHm = Two(Mid(s, 5, 2)) + Two(Mid(s, 3, 2)) + Two(Mid(s, 1, 2));
    run.line.KensaYmd = "20" + Two(Right(s, 2)) + Two(Mid(s, 9, 2)) + Two(Mid(s, 7, 2));

    std::vector<Test> tests;
    if (hasGroups) {
        const std::string groupsText = Trim(f[8]);
        if (!IsNumber(groupsText)) {
            run.Malformed(message, "グループ数が数値ではありません: " + groupsText);
            run.HandOver();
            return;
        }
        const long groups = std::lround(qz::CStrtod(groupsText.c_str(), nullptr));
        std::size_t at = 9;
        for (long g = 0; g < groups; ++g) {
            if (at + 1 >= f.size()) {
                run.Malformed(message, "グループがメッセージの終わりを越えています");
                run.HandOver();
                return;
            }
            const int count = Count(f[at + 1]);
            at += 2;
            for (int t = 0; t < count; ++t, at += 4) {
                if (at + 3 >= f.size()) {
                    run.Malformed(message, "検査がメッセージの終わりを越えています");
                    run.HandOver();
                    return;
                }
                tests.push_back({Trim(f[at]), Trim(f[at + 1]), Trim(f[at + 2]), Trim(f[at + 3])});
            }
        }
    }

    std::map<std::string, double> saved;
    static const char* const kSaved[] = {"WCHO", "AHDL", "XGA", "XALB", "MALB", "EZCR", "TP", "WTG"};
    for (const Test& t : tests) {
        run.line.KensaName = t.name;
        run.line.Tani = t.unit;
        run.line.KensaCd = CodeFromList(t.name, kTests, "1270", 1, true);
        for (const char* key : kSaved) {
            if (t.name == key && !t.result.empty()) {
                // A value that is no plain number (<5.0) removes the key: its computed lines are left out.
                if (std::optional<double> v = Measured(t.result))
                    saved[key] = *v;
                else
                    saved.erase(key);
            }
        }
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment = ErrorComment(t.error);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(t.result));
        run.WriteItem();
    }

    auto has = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (!saved.count(k))
                return false;
        return true;
    };
    auto computed = [&](const char* code, const char* name, double value, int decimals, const char* unit) {
        WriteComputed(run, code, name, FullWidthSigns(FormatKeepDecimals(ComputedText(value, decimals))), unit);
    };
    if (has({"WCHO", "AHDL"}) && saved["AHDL"] != 0)
        computed("1270148", "動脈硬化指数", (saved["WCHO"] - saved["AHDL"]) / saved["AHDL"], 1, "");
    if (has({"XGA", "XALB"}) && saved["XALB"] != 0)
        computed("1270149", "GA(%)", saved["XGA"] / saved["XALB"] / 1.14 * 100 + 2.9, 1, "%");
    if (has({"MALB", "EZCR"}) && saved["EZCR"] != 0)
        computed("1270143", "尿中ALB定量", saved["MALB"] / saved["EZCR"] * 100, 1, "");
    if (has({"XALB", "TP"}) && saved["TP"] != saved["XALB"])
        computed("1270144", "A/G比", saved["XALB"] / (saved["TP"] - saved["XALB"]), 1, "");
    if (has({"WCHO", "AHDL"}))
        computed("1270145", "nonHDL-C", saved["WCHO"] - saved["AHDL"], -1, "");
    if (has({"WCHO", "AHDL", "WTG"}))
        computed("1270146", "LDL-C", (saved["WCHO"] - saved["AHDL"]) - saved["WTG"] / 5, 1, "");
    run.HandOver();
}

} // namespace qz::parsers::chemistry
