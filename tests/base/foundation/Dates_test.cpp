/*
 * Runs tables of date and time texts through the editing, era, arithmetic, age and validity
 * functions, and compares what comes back with fixed answers or the standard library's calendar.
 * Bad input shows itself in different ways: a return code, an emptied or untouched output, or no
 * value at all. Output variables therefore start with junk, so that a cleared result can be told
 * from one that was never written. The tests share no state and can run in any order.
 */
#include "base/foundation/Dates.h"
#include "tests/support/ScopedLocale.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

namespace qz {

TEST(Dates, EditsBetweenStoredAndShownForms)
{
    // DateEdit and TimeEdit have the same signature, so one table drives both through a function
    // pointer.
    struct Case { int (*fn)(std::string_view, std::string&, std::string_view); const char* src; const char* mode;
                  int rc; const char* expected; };
    // A return code of 0 does not mean that a text was made: a wrong length or the unknown mode
    // "9" gives 0 with an empty output, and only the non-numeric mode "x" gives -1. Date mode 3
    // goes from the slashed form back to digits, so eight bare digits give nothing there.
    const Case cases[] = {
        {DateEdit, "20240501", "1", 0, "2024/05/01"},
        {DateEdit, "20240501", "2", 0, "24/05/01"},
        {DateEdit, "2024/05/01", "3", 0, "20240501"},
        {DateEdit, "20240501", "3", 0, ""},
        {DateEdit, " 20240501 ", "4", 0, "2024-05-01"},
        {DateEdit, "2024050", "1", 0, ""},
        {DateEdit, "202405011", "1", 0, ""},
        {DateEdit, "20240501", "9", 0, ""},
        {DateEdit, "20240501", "x", -1, ""},
        // Lengths and positions are characters: four characters of eight bytes are no date, and
        // eight characters are cut between characters (they are not checked to be digits).
        {DateEdit, "ab平成", "1", 0, ""},
        {DateEdit, "令和元年0501", "1", 0, "令和元年/05/01"},
        {TimeEdit, "十時0500", "1", 0, "十時:05:00"},
        {TimeEdit, "090500", "1", 0, "09:05:00"},
        {TimeEdit, "09:05:00", "2", 0, "090500"},
        {TimeEdit, "0905", "1", 0, ""},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(c.fn(c.src, out, c.mode), c.rc) << c.src << " " << c.mode;
        EXPECT_EQ(out, c.expected) << c.src << " " << c.mode;
    }
}

TEST(Dates, Eras)
{
    struct W { const char* letter; const char* year; const char* expected; };
    // The western year is the era's first year plus the era year less one: H 7 is 1989 + 7 - 1 =
    // 1995. The letter must match exactly, so a small letter or a leading blank empties the
    // output.
    const W toWestern[] = {{"H", "7", "1995"}, {"R", "1", "2019"}, {"S", "64", "1989"}, {"M", "1", "1868"},
                           {"h", "7", ""}, {" H", "7", ""}, {"H", "", ""}, {"H", "x", ""}, {"X", "1", ""}};
    for (const auto& w : toWestern) {
        std::string out = "old";
        WarekiToSeireki(w.letter, w.year, out);
        EXPECT_EQ(out, w.expected) << w.letter << w.year;
    }
    struct J { const char* date; const char* era; const char* year; };
    // Eras change on a day, not at New Year: 19890107 is still 昭和 64 and the next day is 平成 元, the
    // first year being written 元 instead of 1. 明治 is the exception here, already holding on
    // 18680101.
    const J toEra[] = {
        {"19890107", "昭和", "64"}, {"19890108", "平成", "元"}, {"19950103", "平成", "7"},
        {"20190430", "平成", "31"}, {"20190501", "令和", "元"}, {"19261224", "大正", "15"},
        {"19261225", "昭和", "元"}, {"19120730", "大正", "元"}, {"19120729", "明治", "45"},
        {"18680101", "明治", "元"},
        {"18671231", "", "old"},  // no era year 0
        {"18661231", "", "old"}, {"2019050", "", "old"}, {"2019ab01", "", "old"},
    };
    for (const auto& j : toEra) {
        // The two seeds tell the outputs apart: a date without an era empties the era but leaves
        // the year text as it was.
        std::string era = "x", year = "old";
        SeirekiToWareki(j.date, era, year);
        EXPECT_EQ(era, j.era) << j.date;
        EXPECT_EQ(year, j.year) << j.date;
    }
}

TEST(Dates, CalendarArithmeticAndAges)
{
    EXPECT_EQ(DateCheck("2023", "02", "29"), -1);
    EXPECT_EQ(DateCheck("2024", "02", "29"), 0);
    EXPECT_EQ(DateCheck("2024", "2", "9"), 0);
    // 19000101 is a real day that IsYmdDate accepts below, yet DateCheck turns it down, so the two
    // checks are not interchangeable.
    EXPECT_EQ(DateCheck("1900", "01", "01"), -1);
    EXPECT_EQ(DateCheck("24", "01", "01"), -1);
    EXPECT_EQ(DateCheck("2024", "13", "01"), -1);

    // The last argument picks the result: 2 gives the last day of the month, 1 the slashed date
    // moved by the given days. The unknown 3 gives an empty text, which is not the nullopt of an
    // unusable date.
    EXPECT_EQ(DateCalc("2024/02", 0, 2), "29");
    EXPECT_EQ(DateCalc("2023/02", 0, 2), "28");
    EXPECT_EQ(DateCalc("20240301", -1, 1), "2024/02/29");
    EXPECT_EQ(DateCalc("20240301", -7, 1), "2024/02/23");
    EXPECT_EQ(DateCalc("20240301", 0, 3), "");
    EXPECT_EQ(DateCalc("20241301", 0, 1), std::nullopt);
    EXPECT_EQ(DateCalc("2024/2", 0, 2), "29");  // the month is what stands at its places
    EXPECT_EQ(DateCalc("2024/", 0, 2), std::nullopt);
    EXPECT_EQ(DateCalc("202403", 0, 1), std::nullopt);
    // 10 March less 20 days is day -10, counted back from the 29 days of February 2024: the 19th.
    EXPECT_EQ(DateAddDays("2024/03/10", -20), "2024/02/19");
    EXPECT_EQ(DateAddDays("2024/3/1", 1), "2024/03/02");
    EXPECT_EQ(DateAddDays("abc", 1), std::nullopt);

    struct A { const char* birth; const char* ref; int rc, years, months; };
    // The day before the 44th birthday still counts as 43 years and 11 months. From the 31st to 1
    // March the second month is not full, so one month is counted. A short birth text returns 0
    // and a letter among the digits -1, both with zero years and months.
    const A ages[] = {
        {"19800515", "20240514", 0, 43, 11}, {"19800515", "20240515", 0, 44, 0},
        {"19800131", "20240301", 0, 44, 1}, {"1980051", "20240515", 0, 0, 0}, {"1980O515", "20240515", -1, 0, 0},
    };
    for (const auto& a : ages) {
        int y = -5, m = -5;
        EXPECT_EQ(AgeCalc(a.birth, a.ref, y, m), a.rc) << a.birth << " " << a.ref;
        EXPECT_EQ(y, a.years) << a.birth << " " << a.ref;
        EXPECT_EQ(m, a.months) << a.birth << " " << a.ref;
    }
    // Only the length can be checked, since the clock moves on: four digits of year and two each
    // for month, day, hour, minute and second.
    EXPECT_EQ(NowStamp().size(), 14u);
}

TEST(Dates, EightDigitsAreADateExactlyWhenTheCalendarHasIt)
{
    // Every month and day text from 00 to 99, in years on both sides of each leap rule, against the
    // calendar of the standard library (the Gregorian rules: every fourth year, not the hundredth,
    // yet the four hundredth).
    using namespace std::chrono;
    for (const int y : {0, 1, 4, 100, 400, 1900, 1996, 1999, 2000, 2023, 2024, 2100, 2400, 9996, 9999})
        for (int m = 0; m < 100; ++m)
            for (int d = 0; d < 100; ++d) {
                char text[16];
                std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
                const bool calendar =
                    year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
                // An assertion stops at the first wrong text; otherwise one broken rule could
                // print thousands of failures out of the 150,000 combinations.
                ASSERT_EQ(IsYmdDate(text), calendar) << text;
            }
    EXPECT_TRUE(IsYmdDate("20240229"));
    EXPECT_TRUE(IsYmdDate("20000229"));
    EXPECT_FALSE(IsYmdDate("19000229"));
    EXPECT_FALSE(IsYmdDate("19800231"));
    EXPECT_FALSE(IsYmdDate("00000000"));
    // Several of these are exactly eight bytes long, so only the look at each character can refuse
    // them. The last ends in a byte beyond ASCII, which is negative where char is signed.
    for (const char* no : {"", "2024030", "202403051", "2024-3-5", "2024 305", " 2024030", "2024030a", "2024030\xEF"})
        EXPECT_FALSE(IsYmdDate(no)) << no;
}

TEST(Dates, TimeTextsAreTheSameUnderTheSitesLocale)
{
    // Stays in force to the end of the test. Text made by the locale's own rules could show
    // another word than the expected AM or PM.
    test::ScopedLocale japanese;
    ASSERT_TRUE(japanese.active()) << test::kSiteLocale << " is missing: run scripts/install-deps.sh";
    // The time is built as local time, with daylight saving left to mktime, so the expected texts
    // hold in whatever zone the test runs.
    auto at = [](int hour) {
        std::tm tm{};
        tm.tm_year = 2024 - 1900;
        tm.tm_mon = 4;
        tm.tm_mday = 6;
        tm.tm_hour = hour;
        tm.tm_min = 8;
        tm.tm_sec = 9;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    struct Case { int hour; const char* format; const char* text; };
    // On the twelve-hour clock both hour 0 and hour 12 are written as 12, so AM and PM alone tell
    // them apart.
    const Case cases[] = {
        {19, "%m/%d/%Y %I:%M:%S %p", "05/06/2024 07:08:09 PM"}, {0, "%m/%d/%Y %I:%M:%S %p", "05/06/2024 12:08:09 AM"},
        {12, "%I %p", "12 PM"},                                 {19, "%Y%m%d%H%M%S", "20240506190809"},
        {19, "%Y-%m-%d %H:%M:%S", "2024-05-06 19:08:09"},       {7, "%H%M%S", "070809"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalTimeText(at(c.hour), c.format), c.text) << c.format;
    EXPECT_EQ(TimeStamp(std::chrono::system_clock::from_time_t(at(19))), "20240506190809");
}

} // namespace qz
