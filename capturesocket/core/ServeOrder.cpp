#include "capturesocket/core/ServeOrder.h"

namespace qz::socketcap {

namespace {

using Policy = capture::ConnectionPolicy;

ServeOrder::Why WhyOf(const Policy::Closed& c)
{
    switch (c.why) {
    case Policy::Why::SamePeer:
        return ServeOrder::Why::SamePeer;
    case Policy::Why::WaitedTooLong:
        return ServeOrder::Why::WaitedTooLong;
    case Policy::Why::TooManyWaiting:
        return ServeOrder::Why::TooManyWaiting;
    case Policy::Why::MakesRoom:
        break;
    }
    if (c.giveWay == Policy::GiveWay::Idle) return ServeOrder::Why::Idle;
    if (c.giveWay == Policy::GiveWay::Silent) return ServeOrder::Why::Silent;
    return ServeOrder::Why::NoExchange;
}

} // namespace

ServeOrder::Turn ServeOrder::Of(const Policy::Turn& t)
{
    Turn out;
    for (const Policy::Closed& c : t.closed) out.closed.push_back({c.id, WhyOf(c), c.served});
    if (!t.served.empty()) out.served = t.served.front();
    return out;
}

std::optional<ServeOrder::Id> ServeOrder::Open() const
{
    const std::vector<Id> ids = policy_.ServedIds();
    return ids.empty() ? std::nullopt : std::optional<Id>(ids.front());
}

} // namespace qz::socketcap
