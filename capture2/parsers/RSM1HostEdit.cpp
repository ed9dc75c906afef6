// The RION RS-M1 tympanometer of code 1671 over the bidirectional link: the records of one message
// are Ostrel's RS-M1 records with the ETX that closed each one, so they go to the tympanometer
// parsers of capture/parsers/hearing once that end is cut off: a right and left pair of
// tympanograms, a tympanogram alone, or the run of reflex records that ends the message.
#include "capture2/parsers/Capture2Parsers.h"

#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hearing/HearingParsers.h"

#include <functional>

namespace qz::capture2 {
namespace {

using qz::parsers::ParseInput;
using qz::parsers::ParseRun;

// The record up to its first ETX (a line end the instrument put before it goes too).
std::string WithoutEtx(const std::string& record)
{
    std::string r = record.substr(0, record.find('\x03'));
    while (!r.empty() && (r.back() == '\r' || r.back() == '\n'))
        r.pop_back();
    return r;
}

// One call of a tympanometer routine on some of the message's records, in a run of its own; what
// it handed over and logged is added to the message's report.
void RunOnRecords(ParseRun& run, const std::function<void(ParseRun&)>& routine, std::vector<std::string> records)
{
    ParseInput input;
    input.records = std::move(records);
    ParseRun inner(run.Ctx(), input);
    routine(inner);
    const qz::parsers::ParseReport& part = inner.Report();
    qz::parsers::ParseReport& all = run.Report();
    all.handedOver.insert(all.handedOver.end(), part.handedOver.begin(), part.handedOver.end());
    all.resultLines += part.resultLines;
    all.errorLine = all.errorLine || part.errorLine;
    all.deletedEmpty = all.deletedEmpty || part.deletedEmpty;
    if (part.failed)
        run.Fail(part.failure);
    run.Ctx().curKanjyaId = inner.Ctx().curKanjyaId;
    run.Ctx().curEntryKey = inner.Ctx().curEntryKey;
}

std::string Kind(const std::string& record) { return qz::parsers::Columns(record).At(3); }

} // namespace

void RSM1HostEdit(ParseRun& run)
{
    std::vector<std::string> records;
    for (const std::string& r : run.Input().records)
        records.push_back(WithoutEtx(r));
    // Nothing after the last record belongs to the message.
    while (!records.empty() && records.back().empty())
        records.pop_back();
    for (std::size_t i = 0; i < records.size();) {
        const std::string kind = Kind(records[i]);
        if (kind == "J" && i + 1 < records.size() && Kind(records[i + 1]) == "J") {
            RunOnRecords(run, qz::parsers::hearing::RSM1Edit, {records[i], records[i + 1]});
            i += 2;
        } else if (kind == "J") {
            RunOnRecords(run, qz::parsers::hearing::RSM1_2FullEdit, {records[i]});
            ++i;
        } else if (kind == "M") {
            // The first reflex record starts a run that takes in the rest of the message. The
            // message's entries count from 1.
            const int firstEntry = static_cast<int>(i) + 1;
            RunOnRecords(run, [firstEntry](ParseRun& r) { qz::parsers::hearing::RSM1MRunEdit(r, firstEntry); },
                         {records.begin() + static_cast<std::ptrdiff_t>(i), records.end()});
            break;
        } else {
            // A record of no known kind is no result: kept raw with a line, the others read on.
            run.KeepUnread(records[i]);
            ++i;
        }
    }
}

} // namespace qz::capture2
