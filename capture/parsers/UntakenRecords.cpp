/*
 * Spots records that gave nothing by comparing the run's result-line and error-line counts around
 * each reading callback, and holds them with the patient ID and entry key then on the run's line.
 * Keep reports them after the last Read, because only then is it known whether the input gave any
 * result.
 */
#include "capture/parsers/UntakenRecords.h"

#include "base/foundation/Text.h"

namespace qz::parsers {

UntakenRecords::UntakenRecords(ParseRun& run, bool bytes)
    : run_(run), bytes_(bytes), before_(run.Report().resultLines)
{
}

void UntakenRecords::Read(std::size_t n, std::string_view record, const std::function<void()>& read)
{
    // An error line the record gave goes over for it: that is no record passed over.
    const int before = run_.Report().resultLines;
    const int errorsBefore = run_.ErrorLines();
    read();
    if (run_.Report().resultLines == before && run_.ErrorLines() == errorsBefore && !Trim(record).empty())
        untaken_.emplace_back(n, UntakenRecord{std::string(record), run_.line.KanjyaId, run_.line.EntryKey});
}

void UntakenRecords::Keep(std::string_view unit)
{
    // The count in before_ dates from construction, so results of earlier inputs in the run do not
    // count.
    if (run_.Report().resultLines != before_)
        for (const auto& [n, record] : untaken_)
            KeepUntaken(run_, record, std::to_string(n) + std::string(unit) + "目: 取り込める結果がありません", bytes_);
    untaken_.clear();
}

void KeepUntaken(ParseRun& run, const UntakenRecord& record, const std::string& reason, bool bytes)
{
    // Copies, since the record's names stand in run.line only during the call.
    const std::string id = run.line.KanjyaId, key = run.line.EntryKey;
    run.line.KanjyaId = record.kanjyaId;
    run.line.EntryKey = record.entryKey;
    if (bytes)
        run.MalformedBytes(record.text, reason, false);
    else
        run.Malformed(record.text, reason, false);
    run.line.KanjyaId = id;
    run.line.EntryKey = key;
}

} // namespace qz::parsers
