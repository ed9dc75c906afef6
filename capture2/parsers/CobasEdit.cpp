// The Roche analysers of codes 1660 (cobas 6000) and 1730 (cobas e411) over the bidirectional
// link: one result line per R record, the analyser's own test number as item code. A transmission
// whose last result or query record is a query gives no file: its keys go back to the receive
// loop. Both analysers follow one scheme; where they differ, a row of AnalyserRules says how.
#include "capture2/parsers/Capture2Parsers.h"
#include "capture2/parsers/Ostrel2Astm.h"

#include "capture/common/StartTables.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

#include <string_view>

namespace qz::capture2 {
namespace {

using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

struct TestName {
    const char* number;
    const char* name;
};

// The test names of the cobas 6000 (first match wins; "FERR" stands twice).
constexpr TestName kCobas6000Tests[] = {
    {"951", "9NACL"}, {"4207", "CKNAC"}, {"952", "A1CD2"}, {"991", "Cl"}, {"859", "A1-H2"},
    {"3514", "CO2-L"}, {"851", "A1-H3"}, {"4233", "CREJ2"}, {"889", "A1-W2"}, {"4286", "CREJ2U"},
    {"881", "A1-W3"}, {"4213", "CREK"}, {"3501", "AAGP2"}, {"4285", "CREK3"}, {"4239", "ACETA"},
    {"4281", "CRPLX"}, {"4211", "ALB2"}, {"4291", "CRPNX"}, {"4297", "ALBCP"}, {"4296", "CYSC"},
    {"4235", "ALBU2"}, {"4214", "DBILV"}, {"4200", "ALPJ2"}, {"4295", "D-DI"}, {"4201", "ALTL"},
    {"3507", "D-DI2"}, {"4252", "AMIK2"}, {"4241", "DIG"}, {"4202", "AMYL2"}, {"4242", "DIGIT"},
    {"4203", "AMY-P"}, {"4238", "ETOH2"}, {"4222", "ASOX1"}, {"4290", "FERR"}, {"4204", "ASTL"},
    {"4300", "FMC"}, {"4293", "AT"}, {"3519", "GA"}, {"4250", "BMGXS・血清"}, {"3524", "GALB"},
    {"4251", "BMGXU・尿"}, {"4245", "GENT2"}, {"4227", "C3X1"}, {"4229", "GGTI2"}, {"4228", "C4X1"},
    {"4215", "GLUC2"}, {"4212", "CA"}, {"3518", "GLUC3"}, {"4278", "CA_KN"}, {"993", "H"}, {"4244", "CARB2"},
    {"3502", "HAPT2"}, {"4232", "CHE2"}, {"849", "HB-H2"}, {"3522", "CHEJ"}, {"841", "HB-H3"},
    {"4267", "CHO・積水"}, {"879", "HB-W2"}, {"4205", "CKMB"}, {"871", "HB-W3"}, {"4275", "HDL-C・協和"},
    {"4262", "RFX1"}, {"4269", "HDL-C・積水"}, {"861", "RHD3"}, {"4294", "HPFDP"}, {"869", "RHI2"},
    {"994", "I"}, {"4265", "RPR"}, {"4225", "IgAX1"}, {"3530", "RPR_N"}, {"4224", "IgGX1"}, {"891", "RWD3"},
    {"4226", "IgMX1"}, {"899", "RWI2"}, {"990", "K"}, {"3506", "SALI"}, {"3516", "KL-6"}, {"4263", "S-FE"},
    {"992", "L"}, {"2032", "SI2"}, {"4292", "LACT2"}, {"948", "SMS"}, {"4208", "LAP"}, {"4264", "SUIBC"},
    {"4209", "LDH-J"}, {"4219", "TBILV"}, {"4276", "LDL-C・協和"}, {"4274", "TC・協和"}, {"4270", "LDL-C・積水"},
    {"4273", "TG・協和グリセロール値"}, {"4289", "LI"}, {"4272", "TG・積水"}, {"4210", "LIPC"}, {"4282", "TG-J・協和JSCC値"},
    {"4216", "MG"}, {"4247", "THEO2"}, {"3527", "MG-2"}, {"4257", "TOBR2"}, {"4284", "MG-U"},
    {"4221", "TP2"}, {"3528", "MGU-2"}, {"3505", "TPC3"}, {"4279", "MLHDL・協和"}, {"4266", "TPLA"},
    {"4280", "MLLDL・協和"}, {"3504", "TPU3"}, {"3515", "MMP3"}, {"4234", "TPUC3"}, {"3526", "MMP3N"},
    {"3503", "TRSF2"}, {"3253", "MPA"}, {"4220", "UA2"}, {"4260", "MYO"}, {"4277", "UN"}, {"3513", "MYO-2"},
    {"4248", "VALP2"}, {"989", "Na"}, {"4249", "VANC2"}, {"4283", "NAG"}, {"4261", "ZTT"}, {"947", "NAOHD"},
    {"4230", "ZTT_E"}, {"4256", "NAPA2"}, {"4217", "NH3L"}, {"4287", "PHNO2"}, {"4258", "PHNO3"},
    {"4246", "PHNY2"}, {"4218", "PHOS2"}, {"4298", "PREA"}, {"4255", "PROC2"}, {"4253", "QUIN2"},
    {"202", "A-CCP"}, {"4", "FT4"}, {"162", "ACTH"}, {"201", "FT4 Ⅱ"}, {"50", "AFP Ⅱ"}, {"73", "HBEAG"},
    {"88", "A-HAV"}, {"250", "HBSAG II"}, {"85", "A-HAVIGM"}, {"145", "HBSAG-QN"}, {"77", "A-HBC"},
    {"230", "HCG STAT Ⅱ"}, {"86", "A-HBCIGM"}, {"148", "HCG-BETA Ⅱ"}, {"66", "A-HBE"}, {"502", "hCT"},
    {"64", "A-HBS"}, {"263", "HGH"}, {"65", "A-HCV"}, {"104", "HIV-Combi"}, {"286", "A-HCV Ⅱ"},
    {"111", "HVCOMPT"}, {"133", "A-TG"}, {"116", "IGE Ⅱ"}, {"137", "A-TPO"}, {"203", "IL6"}, {"110", "B12"},
    {"120", "INSULIN"}, {"53", "CA125 Ⅱ"}, {"20", "LH"}, {"52", "CA15-3 Ⅱ"}, {"56", "MYO Ⅱ"},
    {"54", "CA19-9 Ⅱ"}, {"163", "MYO-STAT Ⅱ"}, {"55", "CA72-4"}, {"155", "NSE"}, {"49", "CEA Ⅱ"},
    {"122", "OSTEOC"}, {"43", "CK-MB Ⅱ"}, {"227", "PCT"}, {"118", "CK-MB STAT Ⅱ"}, {"83", "PLGF"},
    {"24", "CORT"}, {"14", "PRL Ⅲ"}, {"186", "CPEPTID"}, {"91", "PRO-BNP Ⅱ"}, {"127", "CROSSL（β-CTx）"},
    {"173", "PRO-BNP STAT Ⅱ"}, {"705", "CSA"}, {"16", "PROG Ⅱ"}, {"63", "Cyfra"}, {"557", "ProGRP"},
    {"115", "DIGO"}, {"126", "PTH"}, {"12", "E2 Ⅲ"}, {"96", "SFLT-1"}, {"67", "FERR"}, {"7", "T3"},
    {"205", "FOL Ⅲ"}, {"2", "T4 Ⅱ"}, {"68", "FPSA"}, {"556", "TCL"}, {"23", "FSH Ⅱ"}, {"216", "TESTO Ⅱ"},
    {"10", "FT3"}, {"130", "TG"}, {"195", "FT3 Ⅲ"}, {"169", "TG Ⅱ"}, {"178", "TNT-HS"},
    {"107", "TNT-HS STAT"}, {"44", "TP1NP"}, {"51", "TPSA Ⅱ"}, {"266", "TRAb"}, {"1", "TSH"},
    {"273", "whole-PTH"},
};

struct AnalyserRules {
    // The query field's components that go to the answer's keys 20 to 25 (the first trimmed).
    std::size_t queryComponents[6];
    bool numericPatientRewrite;  // a numeric specimen ID is written as its number
    bool commandLinePatient;     // IDEntry "2" or a command-line patient replaces the specimen ID
    std::size_t dateField;       // the O record's field of the date and time
    bool testNumberByComponent;  // test number: component 3 of the test field (else before "/")
    bool rangeAndCompletion;     // reference range and completion time of the R record are read
    // An order record without its date field or sample field, and a result record without its test
    // field, are refused (an order with its results) rather than read with those fields empty; so
    // is a query whose field of keys ends before the last key the answer repeats: it is not
    // answered.
    bool cutRecordsRefused;
};

constexpr AnalyserRules kCobas6000{{2, 3, 4, 5, 7, 8}, true, true, 23, false, false, true};
constexpr AnalyserRules kCobasE411{{1, 2, 3, 4, 6, 7}, false, false, 7, true, true, false};

struct Row {
    std::string testNo, value, unit, flag, comment, low, high;
    std::string kanjyaId, kentaiNo, ymd, hm;
};

void Flag(const std::string& abnormal, Row& row)
{
    if (abnormal == "L" || abnormal == "H") {
        row.flag = abnormal;
    } else if (abnormal == "LL") {
        row.flag = "L";
        row.comment = "パニック値以下かテクニカルレンジ以下";
    } else if (abnormal == "HH") {
        row.flag = "H";
        row.comment = "パニック値以上かテクニカルレンジ以上";
    } else if (abnormal == "A") {
        row.comment = "異常（データアラーム 23・26・27 以外）";
    }
}

std::string SpecimenId(const std::string& field)
{
    std::string id = qz::Trim(field);
    for (const char* drop : {"^", "・", "\xEF\xA3\xB0", "\xEF\xBF\xBD"})
        id = qz::ReplaceAll(id, drop, "");
    return qz::Trim(id);
}

std::string TestName1660(ParseRun&, const std::string& number)
{
    for (const TestName& t : kCobas6000Tests) {
        if (number == t.number)
            return t.name;
    }
    return number;
}

std::string TestName1730(ParseRun& run, const std::string& number)
{
    const qz::capture::SettingsTable& items = run.Ctx().Tables().data1730;
    const int row = items.FindRow(2, number);
    return row ? items.Cell(row, 1) : number;
}

void CobasEdit(ParseRun& run, const AnalyserRules& rules, std::string (*testName)(ParseRun&, const std::string&))
{
    // These analysers' lines never carry the command line's entry key.
    run.Ctx().entryKey = "0";
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    std::vector<Row> rows;
    bool query = false;
    Row current;  // what the latest order record set
    current.kanjyaId = "0";
    current.kentaiNo = "000000";
    qz::parsers::RefusedRecords refused;
    for (const AstmRecord& rec : ReadTransmission(run)) {
        if (rules.cutRecordsRefused) {
            if (refused.Takes(rec))
                continue;
            if (rec.type == 'O' && (rec.Count() < rules.dateField || rec.Field(4).empty())) {
                refused.Refuse(run, rec, "オーダレコードの項目数不正(" + std::to_string(rec.Count()) + "項目)");
                continue;
            }
            if (rec.type == 'R' && rec.Field(3).empty()) {
                query = false;
                refused.Refuse(run, rec, "検査項目のない結果レコード");
                continue;
            }
            if (rec.type == 'Q' && qz::Split(rec.Field(3), '^').size() <= rules.queryComponents[5]) {
                query = false;
                refused.Refuse(run, rec, "問合せレコードの成分数不正");
                continue;
            }
        }
        if (rec.type == 'Q') {
            query = true;
            OrderQuery& q = run.Report().query;
            for (std::size_t k = 0; k < 6; ++k)
                q.keys[k] = Component(rec.Field(3), rules.queryComponents[k]);
            q.keys[0] = qz::Trim(q.keys[0]);
        } else if (rec.type == 'O') {
            const std::string id = SpecimenId(rec.Field(3));
            if (rules.numericPatientRewrite) {
                run.SetPatientId(id);  // empty -> "0", plain number -> its value, command line
            } else {
                run.line.KanjyaId = id.empty() ? "0" : id;
                if (rules.commandLinePatient)
                    run.ApplyCommandLinePatient();
            }
            current.kanjyaId = run.line.KanjyaId;
            current.kentaiNo = qz::parsers::SampleNo6(rec.Field(4).substr(0, rec.Field(4).find('^')));
            const qz::parsers::Columns dt(rec.Field(rules.dateField));
            current.ymd = dt.Mid(1, 8);
            current.hm = dt.Mid(9, 6);
        } else if (rec.type == 'R') {
            query = false;
            Row row = current;
            if (rules.testNumberByComponent) {
                row.testNo = qz::Trim(Component(rec.Field(3), 3));
            } else {
                const std::string& f = rec.Field(3);
                row.testNo = qz::Trim(qz::ReplaceAll(f.substr(0, f.find('/')), "^", ""));
            }
            row.value = qz::Trim(rec.Field(4));
            row.unit = qz::Trim(rec.Field(5));
            Flag(qz::Trim(rec.Field(7)), row);
            if (rules.rangeAndCompletion) {
                const std::vector<std::string> range = qz::Split(rec.Field(6), '^');
                if (range.size() >= 2) {
                    row.low = qz::Trim(range[0]);
                    row.high = qz::Trim(range[1]);
                }
                const std::string done = qz::Trim(rec.Field(12));
                if (!done.empty()) {
                    // The completion time dates this row and the ones that follow, up to the next order.
                    const qz::parsers::Columns dt(done);
                    current.ymd = row.ymd = dt.Mid(1, 8);
                    current.hm = row.hm = dt.Mid(9, 6);
                }
            }
            rows.push_back(std::move(row));
        }
    }
    run.Report().query.asked = query;
    if (query)
        return; // the loop answers from the order database; no file, no log line
    run.OpenResultFile();
    // Each order of a transmission goes over in a result file of its own, as the main program files
    // a result file under its first line's patient and sample.
    for (const Row& row : rows) {
        run.Sample(row.kanjyaId + '\n' + row.kentaiNo);
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KanjyaId = row.kanjyaId;
        run.line.KentaiNo = row.kentaiNo;
        run.line.KensaCd = row.testNo;
        run.line.KensaName = testName(run, row.testNo);
        run.line.IjyoFlg = row.flag;
        run.line.KijyunFrom = row.low;
        run.line.KijyunTo = row.high;
        run.line.KensaDt = qz::parsers::FullWidthSigns(qz::parsers::FormatKeepDecimals(row.value));
        run.line.Tani = row.unit;
        run.line.Comment = row.comment;
        run.WriteItem();
    }
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

} // namespace

void Cobas6000Edit(ParseRun& run) { CobasEdit(run, kCobas6000, TestName1660); }
void CobasE411HostEdit(ParseRun& run) { CobasEdit(run, kCobasE411, TestName1730); }

} // namespace qz::capture2
