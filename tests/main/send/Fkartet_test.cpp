/*
 * Sends stored records to the f-kartet target through DataSend and checks the file left in the
 * target folder, by name and by bytes. Each send starts from a fresh SendFixture, so OnlyFile
 * finds a single file and no output of an earlier case.
 */
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/StoredRecord.h"

using namespace qz::send;
using namespace qz::send::test;

TEST(FkartetTest, QuotedLinesOfTheStoredRecord)
{
    SendFixture fx;
    auto out = fx.EnableTarget("f-kartet");
    fx.settings.Set("f-kartet", "Kaisya", "FK01");
    AddStoredRecord(fx);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "0000000123-20260304090807.csv");
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/fkartet_expected.csv")));
}

TEST(FkartetTest, FileNameFromThePatientId)
{
    // A short numeric ID is filled with zeros to ten digits, and eleven digits are kept whole. An
    // ID with a letter is not filled. In "../x" both dots and the slash become underscores, so the
    // name stays inside the folder.
    struct Case { const char* id; const char* name; } cases[] = {
        {"123", "0000000123-20260304090807.csv"},
        {"12345678901", "12345678901-20260304090807.csv"},
        {"A-1", "A-1-20260304090807.csv"},
        {"../x", "___x-20260304090807.csv"},
    };
    for (const auto& c : cases) {
        SendFixture fx;
        auto out = fx.EnableTarget("f-kartet");
        fx.AddHeader("00000001", "0120", c.id, "20240105");
        fx.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << c.id;
        auto file = fx.OnlyFile(out);
        EXPECT_EQ(file.filename(), c.name);
        // The line keeps the ID as stored; a patient without a row has no kana and no sex.
        EXPECT_EQ(fx.ReadText(file), "\"20240105\",\"" + std::string(c.id) +
                                         "\",\"\",\"\",\"C1\",\"A\",\"\",\"\",\"\",\"1\",\"\",\"\",\"\",\"\",\"\"\r\n");
    }
}
