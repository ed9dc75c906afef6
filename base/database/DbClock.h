#pragma once
// Time stamps of the results database: "YYYYMMDDHHMMSS", dates "YYYYMMDD", times "HHMMSS", all of
// the local clock. Tests replace the clock to get fixed stamps.
#include <ctime>
#include <functional>
#include <string>

namespace qz::db {

std::string NowStamp();   // YYYYMMDDHHMMSS
std::string TodayYmd();   // YYYYMMDD
std::string NowHms();     // HHMMSS

// Replaces the clock (seconds since the epoch); an empty function restores the system clock.
void SetClockForTesting(std::function<std::time_t()> now);

} // namespace qz::db
