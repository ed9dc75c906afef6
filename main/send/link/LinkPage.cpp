/*
 * Passes a page call on to ctx.env.pages and returns its outcome.
 */
#include <set>

#include "main/send/link/LocalPages.h"

namespace qz::send {

PageOutcome CallLinkedPage(const SendContext& ctx, const std::string& pathAndQuery)
{
    static const std::set<std::string> eye = {"2210", "2211", "2630", "2631", "2640", "2641", "2670", "2671",
                                              "2700", "2701", "2720", "2721", "2750", "2751", "2920", "2921"};
    // These instrument codes wait five seconds before the call, even when no pages object is set.
    if (eye.count(ctx.kikiCd)) ctx.env.Sleep(std::chrono::seconds(5));
    if (!ctx.env.pages) return PageOutcome::Unreachable;
    return ctx.env.pages->Call(pathAndQuery);
}

} // namespace qz::send
