#include "capture/common/CaptureContext.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "capture/common/SafeName.h"
#include "capture/common/StartTables.h"

namespace qz::capture {

namespace {
std::string Fmt(const char* f, int a, int b, int c, int d = 0, int e = 0, int g = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e, g);
    return buf;
}
} // namespace

std::int64_t LocalTime::Seconds() const {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / month / day};
    return duration_cast<seconds>(d.time_since_epoch()).count() + hour * 3600 + minute * 60 + second;
}

std::string LocalTime::Stamp() const {
    return Fmt("%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
}
std::string LocalTime::LogText() const {
    return Fmt("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}
std::string LocalTime::Ymd() const { return Fmt("%04d%02d%02d", year, month, day); }
std::string LocalTime::Ym() const { return Fmt("%04d%02d", year, month, 0); }
std::string LocalTime::DashedYmd() const { return Fmt("%04d-%02d-%02d", year, month, day); }

LocalTime LocalTime::Now() {
    // Names, stamps and log lines read the clock many times a second (a large input hands over
    // thousands of files): each thread converts a second to local time once.
    thread_local std::time_t convertedAt = -1;
    thread_local LocalTime converted;
    const std::time_t t = std::time(nullptr);
    if (t != convertedAt) {
        std::tm tm{};
        localtime_r(&t, &tm);
        converted = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        convertedAt = t;
    }
    return converted;
}

std::string CaptureContext::Code4() const {
    // "0000" pattern: numbers are padded, other texts stay as they are.
    return ZeroPad(mcd, 4);
}

CaptureProcess::CaptureProcess() : tables(std::make_shared<StartTables>()) {}

void CaptureProcess::SetEndReason(const std::string& text) {
    std::lock_guard lock(reasonMutex_);
    if (endReason_.empty()) endReason_ = text;
}

std::string CaptureProcess::EndReason() const {
    std::lock_guard lock(reasonMutex_);
    return endReason_;
}

StartTables& CaptureContext::Tables() const {
    return *Process().tables;
}

CaptureProcess& CaptureContext::Process() const {
    static CaptureProcess programWide;
    return process ? *process : programWide;
}

LocalTime CaptureContext::Now() const {
    const CaptureProcess& p = Process();
    return p.now ? p.now() : LocalTime::Now();
}

std::string CaptureContext::Tail() const {
    return Code4() + "-" + curKanjyaId + "-" + curEntryKey + ":" + Now().LogText();
}

} // namespace qz::capture
