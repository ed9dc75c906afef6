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
    ParseReport& report = run_.Report();
    const int before = report.resultLines;
    const bool errorBefore = report.errorLine;
    report.errorLine = false;
    read();
    if (report.resultLines == before && !report.errorLine && !Trim(record).empty())
        untaken_.emplace_back(n, std::string(record));
    report.errorLine = report.errorLine || errorBefore;
}

void UntakenRecords::Keep(std::string_view unit)
{
    if (run_.Report().resultLines != before_)
        for (const auto& [n, record] : untaken_) {
            const std::string reason = std::to_string(n) + std::string(unit) + "目: 取り込める結果がありません";
            if (bytes_)
                run_.MalformedBytes(record, reason, false);
            else
                run_.Malformed(record, reason, false);
        }
    untaken_.clear();
}

} // namespace qz::parsers
