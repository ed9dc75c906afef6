// The immunoassay analyser of code 1160 (Tosoh AIA-900) over the bidirectional link: one result
// line per R record, the item code made of the analyser's test code. Only an analyser that names
// itself "AIA-" is read. A transmission that holds a query gives no file: its key goes back to the
// receive loop.
#include "capture2/parsers/Capture2Parsers.h"
#include "capture2/parsers/Ostrel2Astm.h"

#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/AiaResults.h"
#include "base/foundation/Text.h"

namespace qz::capture2 {
namespace {

using qz::parsers::AstmRecord;
using qz::parsers::ParseRun;

// A cut result record is continued by the next record. A cut record at the end of the
// transmission never got its continuation: it is kept raw with a log line and nothing of it is
// read.
std::vector<AstmRecord> JoinCutResults(ParseRun& run, const std::vector<AstmRecord>& received)
{
    std::vector<AstmRecord> out;
    std::string held;
    for (const AstmRecord& rec : received) {
        const std::string text = held + RecordText(rec);
        held.clear();
        const std::vector<AstmRecord> joined = AstmRecordsOf(text);
        if (joined.empty())
            continue;
        if (CutResult(joined.front()))
            held = text;
        else
            out.push_back(joined.front());
    }
    if (!held.empty())
        run.Unfinished(held);
    return out;
}

} // namespace

void AIA900HostEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KentaiNo.clear();
    std::vector<qz::parsers::chemistry::AiaRow> rows;
    bool query = false;
    // An order without a result of sequence "1" is dated by the clock, never by the order before it.
    const qz::capture::LocalTime now = run.Ctx().Now();
    std::string ymd = now.Ymd(), hm = now.Stamp().substr(8);
    int order = 0; // each order record's results go over in a result file of their own
    for (const AstmRecord& rec : JoinCutResults(run, ReadTransmission(run, true, RawCopies::Records))) {
        if (rec.type == 'H') {
            const std::string& sender = rec.Field(5);
            if (sender.rfind("AIA-", 0) != 0) {
                run.OpenResultFile();
                run.WriteErrorLine("検査機器エラー。str=" + qz::Trim(qz::parsers::Columns(sender).Mid(1, 7)));
                run.HandOver(qz::parsers::EmptyFile::HandOver);
                return;
            }
        } else if (rec.type == 'O') {
            ++order;
            ymd = now.Ymd();
            hm = now.Stamp().substr(8);
            run.SetPatientId(qz::ReplaceAll(qz::Trim(qz::ReplaceAll(rec.Field(3), "-", "")), "^", ""));
        } else if (rec.type == 'Q') {
            query = true;
            run.Report().query.key = qz::ReplaceAll(rec.Field(3), "^", "");
        } else if (rec.type == 'R') {
            qz::parsers::chemistry::AiaRow row = qz::parsers::chemistry::ReadAiaResult(rec, false);
            // The high limit is all that follows the first "to".
            const std::string& range = rec.Field(6);
            if (const std::size_t to = range.find("to"); to != std::string::npos)
                row.high = qz::Trim(range.substr(to + 2));
            // Only a sequence field of exactly "1" dates the transmission.
            if (rec.Field(2) == "1") {
                const qz::parsers::Columns dt(rec.Field(13));
                ymd = qz::Trim(dt.Mid(1, 8));
                hm = qz::Trim(dt.Mid(9, 6));
            }
            row.patient = run.line.KanjyaId;
            row.order = order;
            row.ymd = ymd;
            row.hm = hm;
            rows.push_back(std::move(row));
        }
    }
    run.Report().query.asked = query;
    if (query || rows.empty())
        return; // nothing to hand over; a query is answered by the loop
    run.OpenResultFile();
    qz::parsers::chemistry::WriteAiaRows(run, rows);
    run.HandOver(qz::parsers::EmptyFile::HandOver);
}

} // namespace qz::capture2
