// Rapid antigen readers over TCP with HL7 v2: Immuno Reader II (2970) and Immuno AG2 (3110). Every
// OBX with a known judgement is one line; item codes are the instrument's own code + 010..060.
// Each patient and message time goes over in a result file of its own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hl7/Hl7Message.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "base/hor01/Hor01.h"

#include <cstdio>

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

const char* const kAntigens[] = {"FLUA", "FLUB", "ADENO", "MYCO", "RSV", "STREPA"};

struct Judgement {
    const char* sent;
    const char* text;
};
const Judgement kJudgements[] = {{"+", "陽性(増感前)"},
                                 {"-", "陰性(増感前)"},
                                 {"*", "未判定(ユーザ停止)"},
                                 {"(+)", "陽性(増感後)"},
                                 {"(-)", "陰性(増感後)"}};

// The judgement text of an OBX-5; empty when it gives no line.
std::string Judge(const std::string& sent)
{
    for (const Judgement& j : kJudgements)
        if (sent == j.sent) return j.text;
    if (sent.rfind("(E", 0) == 0) return "増感後エラー " + sent;
    if (sent.rfind("E", 0) == 0) return "増感前エラー " + sent;
    return {};
}

} // namespace

void ImmunoReader2_TCPEdit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    run.RawSave(text, 1);
    run.Defaults();
    run.line.KensaYmd = "00000000";
    run.line.KensaHm = "000000";
    run.OpenResultFile();
    // The receptions come with their CR LF pairs (so that segments ended by CR LF are read); a text
    // of nothing else is a reception without data.
    if (qz::hor01::StripCrLf(text).empty()) {
        run.NoData();
        run.HandOver(EmptyFile::Delete);
        return;
    }
    // Results before any OBR carry "0": the command line's patient replaces only an ID read from
    // an OBR segment.
    run.line.KanjyaId = "0";
    // A later OBR without its order number would leave its results under the patient before it:
    // it is refused with them (kept raw, logged, an error file), unless the command line's patient
    // names every result anyway.
    RefusedRecords refused;
    bool named = false;
    const hl7::Hl7Message message(text);
    for (const hl7::Hl7Segment& s : message.Segments()) {
        if (refused.Takes(s.Type()))
            continue;
        if (s.Type() == "MSH") {
            if (s.FieldCount() >= 7) {
                const std::string& when = s.Field(7);
                run.line.KensaYmd = Trim(Left(when, 8));
                run.line.KensaHm = Trim(Right(when, 6));
            }
        } else if (s.Type() == "OBR") {
            if (s.FieldCount() >= 2) {
                run.SetPatientId(RemoveAll(Trim(s.Field(2)), "_"));
                named = true;
            } else if (named && !run.CommandLinePatientApplies()) {
                refused.Refuse(run, s.Type(), "OBRセグメント不足 -- " + s.Text());
            }
        } else if (s.Type() == "OBX" && s.FieldCount() < 5) {
            // A segment that ends before its value gives no line and is passed over; its bytes are
            // kept raw with a log line, as nothing else keeps them when the slot keeps no log.
            run.KeepUnread(s.Text());
        } else if (s.Type() == "OBX") {
            const std::string value = Judge(Trim(s.Field(5)));
            const std::string item = RemoveAll(RemoveAll(Trim(s.Component(3, 2)), "_"), " ");
            if (value.empty() || item.empty())
                continue;
            run.line.KensaName = item;
            run.line.KensaCd = item;
            for (std::size_t i = 0; i < std::size(kAntigens); ++i) {
                if (Upper(item) == kAntigens[i]) {
                    run.line.KensaName = kAntigens[i];
                    char digits[8];
                    std::snprintf(digits, sizeof digits, "%03zu", (i + 1) * 10);
                    run.line.KensaCd = run.Code() + digits;
                    break;
                }
            }
            run.line.Tani.clear();
            run.line.KensaDt = FullWidthSigns(value);
            run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd + run.line.KensaHm);
            run.WriteItem();
        }
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::capture3
