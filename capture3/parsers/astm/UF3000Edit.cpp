// Sysmex UF-3000/4000/5000 urine particle analysers over TCP (2490): the whole message at once,
// one row per R record; seven particle counts get a second line per high- or low-power field, three
// information items their texts; scattergram entries are never written.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ResultBounds.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"
#include "base/foundation/NumberText.h"

#include <cstdlib>

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

// Item codes 2490010 upward in steps of 10, in this order; names compared in upper case.
const char* const kItems[] = {
    "RBC",          "WBC",           "WBC Clumps",     "EC",           "Squa.EC",       "Non SEC",
    "CAST",         "Hy.CAST",       "Path.CAST",      "BACT",         "X'TAL",         "YLC",
    "SPERM",        "MUCUS",         "RBC-BF",         "WBC-BF",       "MN#",           "MN%",
    "PMN#",         "PMN%",          "RBC-Info.",      "UTI-Info.",    "BACT-Info.",    "RC_USER_1",
    "RC_USER_2",    "RC_USER_3",     "RC_USER_4",      "RC_USER_5",    "RC_USER_6",     "RC_USER_7",
    "RC_UNIVERSAL", "RC_DEBRIS",     "RC_RBCYLC",      "RC_DC",        "RC_RBC_Carryover", "RC_WBC_Carryover",
    "RC_BACT_Carryover", "RC_SPERM_Carryover", "~NL RBC", "~Lysed RBC", "~WBC Clumps",  "~Non SEC",
    "~Tran.EC",     "~RTEC",         "~SRC",           "~Atyp.C",      "~Hy.CAST",      "~Path.CAST",
    "~X'TAL",       "~YLC",          "~SPERM",         "~MUCUS",       "~Cond.",        "~Osmo.",
    "~SF_TC",       "~CW_TC",        "~CB_TC",         "~SF_OTHERS",   "~CW_OTHERS",    "~DEBRIS",
    "~EC-BF",       "~TNC",          "~BACT-BF",       "~SF_TC-BF",    "~CW_TC-BF",     "~CB_TC-BF",
    "~SF_OTHERS-BF", "~CW_OTHERS-BF", "~DEBRIS-BF"};

// Distribution and scattergram entries.
const char* const kNeverWritten[] = {
    "SF_DSS_PxSF_FSC_P",    "HIST_SF_FSC_P",        "CW_SSH_AxCW_FSC_W",    "CW_FLL_AxCW_FSC_W",
    "CB_FLH_PxCB_FSC_P",    "SF_FLL_WxSF_FLL_A",    "CW_FLH_PxCW_FSC_P",    "SF_DSS_PxSF_FSC_P-BF",
    "CW_SSH_AxCW_FSC_W-BF", "CW_FLL_AxCW_FSC_W-BF", "CB_FLH_PxCB_FSC_P-BF", "CW_ SSH_PxCW_FLL_P-BF",
    "SF_FLL_WxSF_A",        "SF_DSS_PxSF_FSC_P_P-BF", "CW_SSH_PxCW_FLL_P-BF"};

struct Flag {
    const char* sent;
    const char* comment;
};
const Flag kFlags[] = {{"A", "測定エラー(A)"}, {"H", "異常判定(H)"}, {">", "再検判定(>)"}, {"W", "低信頼(W)"}};

struct Conversion {
    const char* source;
    double factor;
    const char* code;
    const char* name;
    const char* unit;
    bool range;      // a range "a-b" converts both ends
    bool oneDecimal; // "0.0" pattern
};
const Conversion kConversions[] = {
    {"2490010", 0.18, "2490015", "RBC(HPF)", "/HPF", false, false},
    {"2490020", 0.18, "2490025", "WBC(HPF)", "/HPF", false, false},
    {"2490050", 0.18, "2490055", "Squa.EC(HPF)", "/HPF", false, false},
    {"2490080", 0.18, "2490085", "Hy.CAST(HPF)", "/HPF", true, false},
    {"2490090", 0.18, "2490095", "Path.CAST(HPF)", "/HPF", true, false},
    {"2490460", 2.9, "2490465", "~Atyp.C(HPF)", "/LPF", false, true},
    {"2490040", 0.18, "2490045", "EC(HPF)", "/HPF", false, false},
};

struct Info {
    const char* code;
    const char* texts[4]; // for "0" to "3"; null: the value stays
};
const Info kInfos[] = {
    {"2490210", {"判定なし", "RBC : Isomorphic?", "RBC : Dysmorphic?", "RBC : Mixed?"}},
    {"2490220", {"判定なし", "UTI : UTI?", nullptr, nullptr}},
    {"2490230", {"判定なし", "BACT : Gram Negative?", "BACT : Gram Positive?", "BACT : Gram Pos/Neg?"}},
};

struct Row {
    std::string name, value, unit, comment, patient, ymd, hm, sample, action;
};

double Number(const std::string& s) { return qz::CStrtod(Trim(s).c_str(), nullptr); }

std::string OneDecimal(double v) { return FormatNumber(v, "0.0"); }

// The converted value of a source line, or nullopt when it has none.
std::optional<std::string> Converted(const Conversion& c, const std::string& value)
{
    if (c.range && value.find('-') != std::string::npos) {
        const std::vector<std::string> ends = Split(value, '-');
        if (ends.size() < 2 || !IsNumber(ends[0]) || !IsNumber(ends[1]))
            return std::nullopt;
        return OneDecimal(RoundDown(Number(ends[0]) * c.factor, 1)) + "-" +
               OneDecimal(RoundDown(Number(ends[1]) * c.factor, 1));
    }
    if (!IsNumber(value))
        return std::nullopt;
    const double v = RoundDown(Number(value) * c.factor, 1);
    return c.oneDecimal ? OneDecimal(v) : chemistry::ComputedText(v, -1);
}

} // namespace

void UF3000Edit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    run.Defaults();
    const std::int32_t counter = ++run.Ctx().Process().fileCounter;
    run.RawSave(text, counter);

    std::string ymd, hm, patient, sample, action;
    // Whether the patient ID is the number of a sample standing in for an empty patient ID: each
    // order of that patient record is named by its own sample, never by the one before it.
    bool standIn = false;
    std::vector<Row> rows;
    // A record cut before a field that is read, or a later order that names no sample, is refused
    // with what hangs on it (a header its whole message, a patient its orders and results, an order
    // its results): nothing of it goes over with no date or under the patient or sample before it.
    RefusedRecords refused;
    for (const std::string& record : SplitRecords(text)) {
        const NetRecord r = AstmFields(record);
        auto field = [&](std::size_t n) { return Trim(r.Field(n)); };
        if (refused.Takes(r.type))
            continue;
        if (r.type == 'H' && r.Count() < 14) {
            refused.Refuse(run, r.type, "ヘッダーレコード不足 -- " + record);
        } else if (r.type == 'P' && r.Count() < 5) {
            refused.Refuse(run, r.type, "患者レコード不足 -- " + record);
        } else if (r.type == 'O' && r.Count() < 12) {
            refused.Refuse(run, r.type, "オーダーレコード不足 -- " + record);
        } else if (r.type == 'H') {
            const std::string when = field(14);
            ymd = Left(when, 8);
            hm = Mid(when, 9, 6);
        } else if (r.type == 'P') {
            patient = RemoveAll(field(5), "-");
            standIn = false;
        } else if (r.type == 'O') {
            const std::vector<std::string> c = Components(field(4), '^');
            if (c.size() < 3 && !sample.empty() && field(12) != "Q") {
                // A later order that names no sample would take the sample number before it; a
                // quality-control order gives no line and takes nothing.
                refused.Refuse(run, r.type, "オーダーレコード不足 -- " + record);
                continue;
            }
            action = field(12);
            if (c.size() >= 3)
                sample = Trim(c[2]);
            if (standIn)
                patient.clear();
            if (patient.empty() && !sample.empty()) {
                patient = sample;
                standIn = true;
            }
        } else if (r.type == 'R' && r.Count() < 7) {
            // Cut before its flags or earlier.
            refused.Refuse(run, r.type, "結果レコード不足 -- " + record);
        } else if (r.type == 'R') {
            if (ymd.empty() && r.Count() >= 13) {
                const std::string when = field(13);
                ymd = Left(when, 8);
                hm = Right(when, 6);
            }
            const std::vector<std::string> test = Components(field(3), '^');
            Row row{test.size() >= 5 ? Trim(test[4]) : std::string(), field(4), field(5), {}, patient, ymd, hm, sample,
                    action};
            const std::string sent = field(7);
            for (const Flag& f : kFlags)
                if (sent == f.sent)
                    row.comment = f.comment;
            rows.push_back(std::move(row));
        }
    }

    run.OpenResultFile();
    for (const Row& row : rows) {
        if (row.action == "Q" || (row.value.empty() && row.comment.empty()))
            continue;
        bool hidden = false;
        for (const char* n : kNeverWritten)
            hidden = hidden || row.name == n;
        if (hidden)
            continue;
        run.SetPatientId(row.patient);
        run.Sample(row.patient + '\x1f' + row.sample + '\x1f' + row.ymd + row.hm);
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KensaName = row.name;
        run.line.Tani = row.unit;
        run.line.KentaiNo = row.sample;
        run.line.KensaCd = chemistry::CodeFromList(row.name, kItems, "2490", 10, true);
        std::string value = row.value;
        for (const Info& info : kInfos) {
            if (run.line.KensaCd != info.code)
                continue;
            for (int k = 0; k < 4; ++k)
                if (value == std::to_string(k) && info.texts[k])
                    value = info.texts[k];
        }
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment = Trim(row.comment);
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.WriteItem();
        // A count wider than the database holds refuses its record: its line per field goes too.
        if (run.line.KensaDt.size() > kMaxKeyFieldChars)
            continue;
        for (const Conversion& c : kConversions) {
            if (run.line.KensaCd != c.source)
                continue;
            if (std::optional<std::string> v = Converted(c, run.line.KensaDt)) {
                run.line.KensaCd = c.code;
                run.line.KensaName = c.name;
                run.line.Tani = c.unit;
                run.line.KensaDt = *v;
                run.WriteItem();
            }
            break;
        }
    }
    run.HandOver(EmptyFile::Delete);
    run.ClosingLine();
}

} // namespace qz::capture3
