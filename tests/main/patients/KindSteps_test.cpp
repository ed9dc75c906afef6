/*
 * Pins down the small text steps that turn one line of a patient file into values: splitting it
 * into lines and fields, cleaning sex, birth date and ID, and dropping repeated records. Each step
 * is called directly on literals, with no file or database. Most cases mark the border between a
 * value that is converted and one that passes through as written.
 */
#include "main/patients/kinds/KindSteps.h"

#include <gtest/gtest.h>

namespace {

using namespace qz::patients;

TEST(KindSteps, SexWords)
{
    struct Case { const char* word; bool english; const char* sex; };
    const Case cases[] = {
        {"男", false, "1"}, {"男性", false, "1"}, {"M", false, "1"}, {"m", false, "1"}, {"犬", false, "1"},
        {"オス", false, "1"}, {"女", false, "2"}, {"F", false, "2"}, {"ネコ", false, "2"}, {"雌", false, "2"},
        // Kept as written: codes, other words, a blank before the word, English without the flag.
        {"1", false, "1"}, {"2", false, "2"}, {"不明", false, "不明"}, {" 男", false, " 男"},
        {"male", false, "male"}, {"male", true, "1"}, {"female", true, "2"}, {"Male", true, "Male"},
        {"FEMALE", true, "FEMALE"}, {"", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SexWord(c.word, c.english), c.sex) << c.word;
    // Stricter than SexWord: just the single kanji counts, and another word gives an empty string
    // instead of coming back as written.
    EXPECT_EQ(SexKanji("男"), "1");
    EXPECT_EQ(SexKanji("女"), "2");
    EXPECT_EQ(SexKanji("男性"), "");
    EXPECT_EQ(SexKanji("M"), "");
}

TEST(KindSteps, BirthDatesAndIds)
{
    EXPECT_EQ(BirthClean(" 1950-01-02 "), "19500102");
    EXPECT_EQ(BirthClean("1950/01/02"), "19500102");
    EXPECT_EQ(BirthClean("S25/01/02"), "S250102"); // no eight digits: the upserts leave the date

    // A numeric field loses blanks, leading zeros and trailing decimal zeros, so " -0012.50 "
    // becomes "-12.5". A field that is not numeric comes back untouched, its blanks included, as "
    // A1" shows.
    struct Case { const char* field; const char* id; bool numeric; };
    const Case cases[] = {
        {"00123", "123", true}, {" 00123 ", "123", true}, {"12.50", "12.5", true}, {"0", "0", true},
        // Every digit of a long number stays: no rounding through a double.
        {"12345678901234567890", "12345678901234567890", true},
        {"A-001", "A-001", false}, {" A1", " A1", false}, {"", "", false}, {".", ".", false}, {"1E", "1E", false},
        // A sign reads as part of the number; an exponent does not ("1E3" is no patient 1000).
        {"+12", "12", true}, {" -0012.50 ", "-12.5", true}, {"-0", "0", true}, {"1.5E3", "1.5E3", false},
        {"12e-1", "12e-1", false}, {"5.", "5", true}, {".5", "0.5", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatientId(c.field), c.id) << c.field;
        EXPECT_EQ(NumericPatientId(c.field).has_value(), c.numeric) << c.field;
    }
}

TEST(KindSteps, QuotesGoBeforeTheSplit)
{
    using F = std::vector<std::string>;
    // Quotes do not protect a comma: three written fields become four, and x moves from index 2 to
    // index 3.
    EXPECT_EQ(SplitFields("1,\"山田,太郎\",x"), (F{"1", "山田", "太郎", "x"}));
    EXPECT_EQ(SplitFields("\"a\",\"\",b"), (F{"a", "", "b"}));
    EXPECT_EQ(SplitFields(""), (F{""}));
    // The second argument is a set of separators, and either character splits.
    EXPECT_EQ(SplitFields("a\tb,c", ",\t"), (F{"a", "b", "c"}));
    EXPECT_EQ(SplitFields("\"a\tb\"\tc", ",\t"), (F{"a", "b", "c"}));
}

TEST(KindSteps, LinesAndRuns)
{
    std::vector<std::string> lines;
    // CR LF and a bare LF both end a line, an empty line is still passed on, and the last line
    // counts without a line end.
    ForEachLine("a\r\nb\n\r\nc", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));

    std::vector<std::string> stored;
    const std::vector<std::string> ids = {"123", "123", "456", "", "123", "123"};
    // Only neighbours with the same key collapse, so the last 123 is stored again after 456 and
    // the empty key: six items give four calls.
    StoreLastOfRuns(ids, [](const std::string& s) { return s; }, [&](const std::string& s) { stored.push_back(s); });
    EXPECT_EQ(stored, (std::vector<std::string>{"123", "456", "", "123"}));
}

} // namespace
