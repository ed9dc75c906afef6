#include "main/healthcheck/Measures.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

using namespace qz::healthcheck;

TEST(HealthMeasures, AgeIsCompletedYearsOnTheReferenceDay)
{
    struct C { const char* birth; const char* day; std::optional<int> age; };
    const C cases[] = {
        {"19600402", "20240401", 63},  // 20240401 - 19600402 = 639999
        {"19600402", "20240402", 64},
        {"19840229", "20240228", 39},
        {"19840229", "20240229", 40},
        {"19601301", "20240401", std::nullopt},  // month 13
        {"19600432", "20240401", std::nullopt},
        {"1960040", "20240401", std::nullopt},
        {"1960/4/2", "20240401", std::nullopt},
    };
    for (const C& c : cases) EXPECT_EQ(AgeInYears(c.birth, c.day), c.age) << c.birth << " " << c.day;
}

TEST(HealthMeasures, BodyFiguresRoundToOneDecimalAndStoreAsFormatted)
{
    struct C { const char* height; const char* weight; const char* bmi; const char* standard; const char* upper; };
    const C cases[] = {
        {"170", "65", "22.5", "63.6", "72.2"},  // 1.7 x 1.7 x 25 is just below 72.25 in double
        {"150", "45", "20", "49.5", "56.3"},
        {"160", "64", "25", "56.3", "64"},
        {" 150 ", "+45", "20", "49.5", "56.3"},
    };
    for (const C& c : cases) {
        auto f = BodyFiguresOf(c.height, c.weight);
        ASSERT_TRUE(f) << c.height;
        EXPECT_EQ(f->bmi, c.bmi) << c.height << "/" << c.weight;
        EXPECT_EQ(f->standardWeight, c.standard) << c.height;
        EXPECT_EQ(f->upperWeight, c.upper) << c.height;
    }
    // The store writes them with one decimal.
    EXPECT_EQ(qz::FormatNumber(BodyFiguresOf("150", "45")->bmi, "##0.0"), "20.0");

    // No number: the boxes stay; a height of 0 has no BMI and no weights (no division by zero).
    EXPECT_FALSE(BodyFiguresOf("", "45"));
    EXPECT_FALSE(BodyFiguresOf("150", "45kg"));
    auto zero = BodyFiguresOf("0", "45");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->bmi, "");
    EXPECT_EQ(zero->standardWeight, "");
    EXPECT_EQ(zero->upperWeight, "");
}

TEST(HealthMeasures, NumbersAreWholeTextsOnly)
{
    EXPECT_EQ(NumberOf(" 84.9 "), 84.9);
    EXPECT_EQ(NumberOf("-1"), -1.0);
    for (const char* no : {"", " ", "120/80", "85cm", "＜5", "1E2"}) EXPECT_FALSE(NumberOf(no)) << no;
    // Single precision: a value written like a limit equals the limit.
    EXPECT_EQ(SingleOf("1.1"), 1.1f);
    EXPECT_EQ(SingleOf("11.4"), 11.4f);
}
