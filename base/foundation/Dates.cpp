#include "base/foundation/Dates.h"

#include "base/foundation/Text.h"

#include <cstdio>
#include <ctime>
#include <locale.h>

namespace qz {
namespace {

using namespace std::chrono;

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s) if (c < '0' || c > '9') return false;
    return true;
}

int Num(std::string_view digits)
{
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

std::optional<year_month_day> MakeDate(std::string_view y, std::string_view m, std::string_view d)
{
    if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d) || m.size() > 2 || d.size() > 2 || y.size() > 4)
        return std::nullopt;
    year_month_day ymd{year{Num(y)}, month{static_cast<unsigned>(Num(m))}, day{static_cast<unsigned>(Num(d))}};
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

std::string Slashed(year_month_day ymd)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<year_month_day> ParseSlashed(std::string_view s)
{
    s = TrimView(s);
    size_t a = s.find('/');
    size_t b = a == std::string_view::npos ? a : s.find('/', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    return MakeDate(s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1));
}

struct Era { const char* name; const char* letter; int firstDay; int firstYear; };
// Newest first; the first day of 明治 is where its year 1 begins.
const Era kEras[] = {
    {"令和", "R", 20190501, 2019},
    {"平成", "H", 19890108, 1989},
    {"昭和", "S", 19261225, 1926},
    {"大正", "T", 19120730, 1912},
    {"明治", "M", 18680101, 1868},
};

} // namespace

// The lengths and positions count characters, not bytes: a field of multi-byte characters is
// never cut inside one.
int DateEdit(std::string_view source, std::string& result, std::string_view mode)
{
    result.clear();
    if (!IsNumeric(mode)) return -1;
    std::string s = Trim(source);
    size_t expected = Val(mode) == 3 ? 10 : 8;
    if (Len(s) != expected) return 0;
    if (mode == "1") result = Mid(s, 1, 4) + "/" + Mid(s, 5, 2) + "/" + Mid(s, 7, 2);
    else if (mode == "2") result = Mid(s, 3, 2) + "/" + Mid(s, 5, 2) + "/" + Mid(s, 7, 2);
    else if (mode == "3") result = Mid(s, 1, 4) + Mid(s, 6, 2) + Mid(s, 9, 2);
    else if (mode == "4") result = Mid(s, 1, 4) + "-" + Mid(s, 5, 2) + "-" + Mid(s, 7, 2);
    return 0;
}

int TimeEdit(std::string_view source, std::string& result, std::string_view mode)
{
    result.clear();
    if (!IsNumeric(mode)) return -1;
    std::string s = Trim(source);
    size_t expected = Val(mode) == 2 ? 8 : 6;
    if (Len(s) != expected) return 0;
    if (mode == "1") result = Mid(s, 1, 2) + ":" + Mid(s, 3, 2) + ":" + Mid(s, 5, 2);
    else if (mode == "2") result = Mid(s, 1, 2) + Mid(s, 4, 2) + Mid(s, 7, 2);
    return 0;
}

void WarekiToSeireki(std::string_view letter, std::string_view eraYear, std::string& result)
{
    result.clear();
    if (TrimView(letter).empty() || TrimView(eraYear).empty() || !IsNumeric(eraYear)) return;
    for (const Era& e : kEras) {
        if (letter == e.letter) {
            result = FormatNumber(Val(eraYear) + (e.firstYear - 1), "0000");
            return;
        }
    }
}

void SeirekiToWareki(std::string_view date, std::string& eraName, std::string& eraYear)
{
    eraName.clear();
    if (date.size() != 8 || !AllDigits(date)) return;
    int value = Num(date);
    int y = Num(date.substr(0, 4));
    for (const Era& e : kEras) {
        if (e.firstDay <= value) {
            eraName = e.name;
            eraYear = y == e.firstYear ? "元" : std::to_string(y - (e.firstYear - 1));
            return;
        }
    }
}

int DateCheck(std::string_view year, std::string_view month, std::string_view day)
{
    if (year.size() != 4) return -1;
    auto ymd = MakeDate(year, month, day);
    return ymd && static_cast<int>(ymd->year()) > 1900 ? 0 : -1;
}

bool IsYmdDate(std::string_view ymd)
{
    // Asked for every line of large inputs: the calendar's rules, as year_month_day::ok() has them
    // for the years 0 to 9999 that four digits give, taken on the digits in place (a month of 1 to
    // 12, a day of 1 to the month's last, February's 29th in the Gregorian leap years).
    if (ymd.size() != 8) return false;
    int digit[8];
    for (std::size_t i = 0; i < 8; ++i) {
        digit[i] = ymd[i] - '0';
        if (digit[i] < 0 || digit[i] > 9) return false;
    }
    const int y = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
    const int m = digit[4] * 10 + digit[5], d = digit[6] * 10 + digit[7];
    if (m < 1 || m > 12 || d < 1) return false;
    constexpr int kLastDay[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return d <= kLastDay[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<std::string> DateCalc(std::string_view date, int count, int kind)
{
    // The parts are taken by their places; a text too short for a place gives that part short or
    // empty (a month "2" of "2024/2" is month 2, an empty day no date).
    auto part = [&](size_t at, size_t n) { return at < date.size() ? date.substr(at, n) : std::string_view(); };
    if (kind == 1) {
        auto ymd = MakeDate(part(0, 4), part(4, 2), part(6, 2));
        if (!ymd) return std::nullopt;
        return Slashed(year_month_day{sys_days{*ymd} + days{count}});
    }
    if (kind == 2) {
        auto ymd = MakeDate(part(0, 4), part(5, 2), "1");
        if (!ymd) return std::nullopt;
        year_month_day_last last{ymd->year(), month_day_last{ymd->month()}};
        return std::to_string(static_cast<unsigned>(last.day()));
    }
    return std::string();
}

int AgeCalc(std::string_view birth, std::string_view reference, int& years, int& months)
{
    years = 0;
    months = 0;
    std::string b = Trim(birth), r = Trim(reference);
    if (b.size() != 8 || r.size() != 8) return 0;
    if (!AllDigits(b) || !AllDigits(r)) return -1;
    int by = Num(b.substr(0, 4)), bm = Num(b.substr(4, 2)), bd = Num(b.substr(6, 2));
    int ry = Num(r.substr(0, 4)), rm = Num(r.substr(4, 2)), rd = Num(r.substr(6, 2));
    years = ry - by - (b.substr(4) > r.substr(4) ? 1 : 0);
    // Full months since the last birthday: a month counts once its day of the month is reached.
    int total = (ry * 12 + rm) - (by * 12 + bm) - (rd < bd ? 1 : 0);
    months = total - years * 12;
    if (months < 0) months = 0;
    return 0;
}

std::optional<std::string> DateAddDays(std::string_view date, int days)
{
    auto ymd = ParseSlashed(date);
    if (!ymd) return std::nullopt;
    return Slashed(year_month_day{sys_days{*ymd} + std::chrono::days{days}});
}

std::string TimeStamp(std::chrono::system_clock::time_point t)
{
    std::time_t tt = system_clock::to_time_t(t);
    std::tm tm {};
    localtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string LocalTimeText(std::time_t t, const char* format)
{
    // One C locale for the whole run; strftime_l leaves the process locale (which Qt sets from LANG)
    // alone and never reads it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    const size_t n = c ? strftime_l(buf, sizeof buf, format, &tm, c) : 0;
    return std::string(buf, n);
}

std::string LocalTimeText(std::chrono::system_clock::time_point t, const char* format)
{
    return LocalTimeText(system_clock::to_time_t(t), format);
}

std::string NowStamp()
{
    return TimeStamp(system_clock::now());
}

} // namespace qz
