/*
 * Reads one replaceable clock under a mutex and formats the moment as local time for the three
 * stamp functions.
 */
#include "base/database/DbClock.h"

#include "base/foundation/Dates.h"

#include <mutex>

namespace qz::db {
namespace {

std::mutex g_clockMutex;
std::function<std::time_t()> g_now;

std::string Format(const char* fmt)
{
    std::time_t t;
    {
        // A replacement clock runs while the lock is held, so it must not call back into these
        // functions.
        std::lock_guard lock(g_clockMutex);
        t = g_now ? g_now() : std::time(nullptr);
    }
    return LocalTimeText(t, fmt);
}

} // namespace

std::string NowStamp() { return Format("%Y%m%d%H%M%S"); }
std::string TodayYmd() { return Format("%Y%m%d"); }
std::string NowHms() { return Format("%H%M%S"); }

void SetClockForTesting(std::function<std::time_t()> now)
{
    std::lock_guard lock(g_clockMutex);
    g_now = std::move(now);
}

} // namespace qz::db
