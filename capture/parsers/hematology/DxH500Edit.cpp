// Beckman Coulter DxH 500 (2880): ASTM records in the received frames, "!" between components;
// the analyser's flags, suppressed values and reference ranges go over with each result. A result
// keeps the patient and sample of the records before it; each sample goes over in a result file of
// its own, as the main program files a result file under its first line's patient and sample.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

struct Code {
    const char* test;
    const char* code;
};
constexpr Code kCodes[] = {{"WBC", "2880010"},  {"RBC", "2880020"},    {"HGB", "2880030"},  {"HCT", "2880040"},
                           {"MCV", "2880050"},  {"MCH", "2880060"},    {"MCHC", "2880070"}, {"@LHD", "2880080"},
                           {"RDW", "2880090"},  {"RDW-SD", "2880100"}, {"@MAF", "2880110"}, {"PLT", "2880120"},
                           {"MPV", "2880130"},  {"@PCT", "2880140"},   {"@PDW", "2880150"}, {"LY", "2880160"},
                           {"MO", "2880170"},   {"NE", "2880180"},     {"EO", "2880190"},   {"BA", "2880200"},
                           {"LY#", "2880210"},  {"MO#", "2880220"},    {"NE#", "2880230"},  {"EO#", "2880240"},
                           {"BA#", "2880250"},  {"@IMM", "2880260"},   {"@IMM#", "2880270"}};

struct Text {
    const char* sent;
    const char* shown;
};
constexpr Text kSuppressed[] = {{"+++++", "オーバーレンジ"},
                                {".....", "計算不能（インコンプリート）"},
                                {"-----", "ボートアウト"},
                                {"?????", "表示可能範囲外"}};

struct Flag {
    char sent;
    const char* comment;
    const char* flag;
};
constexpr Flag kFlags[] = {{'E', "測定結果は編集(Edited)されています", ""},
                           {'e', "編集された測定結果から再計算されたデータ", ""},
                           {'+', "測定範囲上限を超えています", "H"},
                           {'-', "測定範囲下限を下回っています", "L"},
                           {'R', "レビューフラッグ", ""},
                           {'*', "H&H Check Failure", ""},
                           {'H', "上限アクションリミットを超えています", "H"},
                           {'L', "下限アクションリミットを下回っています", "L"},
                           {'h', "リファレンスレンジの上限を超えています", "H"},
                           {'l', "リファレンスレンジの下限を下回っています", "L"}};

struct Row {
    std::string test, value, flag, unit, low, high;
    std::string patient, sample; // in force when the result record was read
};

// The flag code's last character (of a code of one to three) names the comment and the flag.
void FlagCode(ParseRun& run, const std::string& code)
{
    run.line.Comment.clear();
    if (code.empty() || code.size() > 3)
        return;
    for (const Flag& f : kFlags) {
        if (f.sent == code.back()) {
            run.line.Comment = std::string(code.size() == 1 ? "" : ":") + f.comment;
            run.line.IjyoFlg = f.flag;
            return;
        }
    }
}

} // namespace

void DxH500Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    // Results without a patient record still carry the command line's patient when it applies.
    run.ApplyCommandLinePatient();
    std::vector<Row> rows;
    std::vector<std::string> refused; // why each result record that could not be read was refused
    // A patient record without its patient ID field or an order record without its sample field
    // is refused with what hangs on it when a record before it gave the value it would keep:
    // nothing of its sample goes over under the patient or sample before it. One with nothing
    // before it to keep (the first of each) is read, with no patient ID or no sample number. Nor
    // does a result of a patient record without an order of its own take the sample number of
    // another patient's order: it is refused.
    RefusedRecords cut;
    HeldSince held;
    const std::string noPatient = run.line.KanjyaId, noSample = run.line.KentaiNo;
    for (const AstmRecord& r : FrameRecords(run)) {
        if (cut.Takes(r))
            continue;
        if (r.type == 'P' && r.Count() < 4 && cut.RefuseIfHeld(run, r, run.line.KanjyaId != noPatient, "患者レコード不足"))
            continue;
        if (r.type == 'O' && r.Count() < 3 && cut.RefuseIfHeld(run, r, run.line.KentaiNo != noSample, "オーダーレコード不足"))
            continue;
        if (r.type == 'P') {
            run.SetPatientId(Trim(Components(r.Field(4), '!').front()));
            held.Patient();
        } else if (r.type == 'O') {
            held.Ordered();
            std::string sample = Trim(Components(r.Field(3), '!').front());
            if (sample.empty())
                sample = "000000";
            else
                sample = ShortSampleNo6(sample);
            run.line.KentaiNo = sample;
        } else if (r.type == 'R' && held.OrderedBefore()) {
            cut.Refuse(run, r, "オーダーレコードのない結果レコード");
        } else if (r.type == 'R') {
            Row row;
            row.patient = run.line.KanjyaId;
            row.sample = run.line.KentaiNo;
            const std::string& test = r.Field(3);
            if (test.find('!') != std::string::npos) {
                const std::vector<std::string> parts = Components(test, '!');
                if (parts.size() < 4) {
                    refused.push_back("検査名のない結果レコード: " + test);
                    continue;
                }
                row.test = Trim(parts[3]);
            } else {
                row.test = Trim(test);
            }
            if (r.Count() >= 14) {
                if (run.line.KensaYmd.empty())
                    run.line.KensaYmd = qz::Left(r.Field(14), 8);
                if (run.line.KensaHm.empty())
                    run.line.KensaHm = qz::Mid(r.Field(14), 9, 6);
            } else {
                const std::string now = run.Ctx().Now().Stamp();
                if (run.line.KensaYmd.empty())
                    run.line.KensaYmd = qz::Left(now, 8);
                if (run.line.KensaHm.empty())
                    run.line.KensaHm = qz::Mid(now, 9, 6);
            }
            const std::string& value = r.Field(4);
            if (value.find('!') != std::string::npos) {
                const std::vector<std::string> parts = Components(value, '!');
                row.value = Trim(parts[0]);
                row.flag = Trim(parts[1]);
            } else {
                row.value = Trim(value);
            }
            row.unit = Trim(r.Field(5));
            if (const std::string& range = r.Field(7); range.find("to") != std::string::npos) {
                const std::vector<std::string> parts = Split(qz::ReplaceAll(range, "to", "\x1f"), '\x1f');
                row.low = Trim(parts[0]);
                row.high = Trim(parts[1]);
            }
            rows.push_back(std::move(row));
        }
    }
    run.OpenResultFile();
    for (const std::string& why : refused)
        run.Refused(why);
    for (const Row& row : rows) {
        run.line.KanjyaId = row.patient;
        run.line.KentaiNo = row.sample;
        run.Sample(row.patient + '\n' + row.sample);
        run.line.IjyoFlg.clear();
        std::string value = row.value;
        for (const Text& t : kSuppressed)
            if (value == t.sent)
                value = t.shown;
        run.line.KensaName = row.test;
        run.line.KensaCd = row.test;
        for (const Code& c : kCodes)
            if (row.test == c.test) {
                run.line.KensaCd = c.code;
                break;
            }
        run.line.Tani = row.unit;
        FlagCode(run, row.flag);
        run.line.KijyunFrom = row.low;
        run.line.KijyunTo = row.high;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
