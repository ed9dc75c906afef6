#pragma once
// Dates and times as the stored texts ("YYYYMMDD", "HHMMSS", "YYYYMMDDHHMMSS") and the forms they
// are shown and exported in, Japanese eras included. Results that the routines hand back through an
// output argument keep that form; -1 (or nullopt) marks input the routine cannot use, and the
// window that called it shows the error titled with kDateEditTitle and so on.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

inline constexpr const char* kDateEditTitle = "日付編集Func";
inline constexpr const char* kTimeEditTitle = "時間編集Func";
inline constexpr const char* kAgeCalcTitle = "年齢算出Func";
// What those boxes say when a date part or a mode is not a number.
inline constexpr const char* kTypeMismatchText = "型が一致しません。";

// Mode "1" YYYYMMDD -> YYYY/MM/DD, "2" -> YY/MM/DD, "3" YYYY/MM/DD -> YYYYMMDD, "4" -> YYYY-MM-DD.
// A source of the wrong length or another mode gives "" and 0; a mode that is no number gives -1.
int DateEdit(std::string_view source, std::string& result, std::string_view mode);
// Mode "1" HHMMSS -> HH:MM:SS, "2" HH:MM:SS -> HHMMSS.
int TimeEdit(std::string_view source, std::string& result, std::string_view mode);

// Era letter ("M", "T", "S", "H", "R", exact) and era year to the western year "YYYY"; "" when
// either is unusable.
void WarekiToSeireki(std::string_view letter, std::string_view eraYear, std::string& result);
// "YYYYMMDD" to the era name and era year ("元" for its first year). Dates before 1868-01-01 have
// no era here (明治 year 1 is 1868); the era year output is then left as it was.
void SeirekiToWareki(std::string_view date, std::string& eraName, std::string& eraYear);
// 0 when year (four characters), month and day form a calendar date after the year 1900, else -1.
int DateCheck(std::string_view year, std::string_view month, std::string_view day);
// True when `ymd` is eight digits that form a calendar date ("19800231" and "00000000" are not).
bool IsYmdDate(std::string_view ymd);
// Kind 1: "YYYYMMDD" plus `count` days as "YYYY/MM/DD"; kind 2: days of the month of "YYYY/MM";
// other kinds "". nullopt when the date is not a calendar date.
std::optional<std::string> DateCalc(std::string_view date, int count, int kind);
// Full years and the full months beyond them from birth to the reference date (both "YYYYMMDD").
// Texts of another length give 0 years, 0 months and 0; dates that are no numbers give -1.
int AgeCalc(std::string_view birth, std::string_view reference, int& years, int& months);
// "YYYY/MM/DD" plus `days`, as "YYYY/MM/DD"; nullopt when the text is not a date.
std::optional<std::string> DateAddDays(std::string_view date, int days);

// "YYYYMMDDHHMMSS" of the local clock (the stamps of TOROKUYMD, HENKOYMD and KOSINYMD).
std::string TimeStamp(std::chrono::system_clock::time_point t);
// `t` on the local clock through a strftime format, always in the C locale: the stored and exported
// texts spell "AM"/"PM" and English names whatever LANG the program runs under (the sites run
// Japanese, where the process locale would give "午後").
std::string LocalTimeText(std::chrono::system_clock::time_point t, const char* format);
std::string LocalTimeText(std::time_t t, const char* format);
std::string NowStamp();

} // namespace qz
