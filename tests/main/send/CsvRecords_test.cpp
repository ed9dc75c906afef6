/*
 * Sends records to the Movacalnet and OpenDolphin targets through DataSend and checks the text
 * files they leave. The two tests on the shared record from AddStoredRecord compare with stored
 * fixtures, while the small records have their whole line spelled out. The last test runs one
 * table over both targets, because both take the patient ID width from their Keta setting.
 */
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/StoredRecord.h"

using namespace qz::send;
using namespace qz::send::test;

TEST(CsvRecordsTest, MovacalnetDayFileOfTheStoredRecord)
{
    SendFixture fx;
    auto out = fx.EnableTarget("Movacalnet");
    // Keta 7 pads a numeric ID to seven digits, so 123 is written as 0000123.
    fx.settings.Set("Movacalnet", "Keta", "7");
    AddStoredRecord(fx);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    const std::string expected = SendFixture::Bytes(qz::test::Fixture("send/movacalnet_expected.csv"));
    // The name holds the day alone, without time or record key, which is why a later send on that
    // day meets the same file.
    EXPECT_EQ(SendFixture::Bytes(out / "20260304.csv"), expected);
    // The day's second send appends to the same file.
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(SendFixture::Bytes(fx.OnlyFile(out)), expected + expected);
}

TEST(CsvRecordsTest, MovacalnetNameForAPatientWithoutOne)
{
    SendFixture fx;
    auto out = fx.EnableTarget("Movacalnet");
    // No patient row is stored for this ID, so the name field gets the writer's fixed text. "A-1"
    // is not a number and goes over without padding.
    fx.AddHeader("00000001", "0120", "A-1", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1", "H"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)),
              "\"20240105\",\"A-1\",\"ﾊﾙｳﾞｪﾑｰﾙ\",\"\",\"C1\",\"A\",\"H\",\"\",\"\",\"\",\"1\",\"\"\r\n");
}

TEST(CsvRecordsTest, OpenDolphinLinesOfTheStoredRecord)
{
    SendFixture fx;
    auto out = fx.EnableTarget("OpenDolphin");
    fx.settings.Set("OpenDolphin", "Kensa", "OD01");
    fx.tables.outData = {{"2", "C6"}};
    AddStoredRecord(fx);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    // The name carries the instrument, the time and the stored ID; the lines the ID by the picture.
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "012020260304090807123.dat2");
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/opendolphin_expected.dat2")));
}

TEST(CsvRecordsTest, OpenDolphinNameFromOutsideText)
{
    SendFixture fx;
    auto out = fx.EnableTarget("OpenDolphin");
    // The ID is cleaned for the file name alone, where "../x" becomes "___x"; the line keeps it as
    // stored. The date has seven characters instead of eight.
    fx.AddHeader("00000001", "0120", "../x", "2024015");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "012020260304090807___x.dat2");
    // A date of another length leaves its field empty; the line is still written.
    EXPECT_EQ(fx.ReadText(file), ",00000001,../x,,,,,,,E,0120,,0120,C1,,A,,-,1,,,,,,,\r\n");
}

// An empty Keta pads to six digits, as does "0" for OpenDolphin, and 99 keeps the ID as stored.
// Movacalnet takes 18 but refuses 19, OpenDolphin takes 13 but refuses 14. A width pads and does
// not cut: 1234567 under Keta 5 stays whole. "06" is refused although it reads as a number.
TEST(CsvRecordsTest, PatientIdWidthByKeta)
{
    // Each writer's accepted widths; any other text refuses with 16 before the items are read.
    struct Case { const char* section; const char* keta; const char* id; const char* written; } cases[] = {
        {"Movacalnet", "", "123", "000123"},        {"Movacalnet", "7", "123", "0000123"},
        {"Movacalnet", "5", "1234567", "1234567"},  {"Movacalnet", "18", "5", "000000000000000005"},
        {"Movacalnet", "99", "00123", "00123"},     {"Movacalnet", "19", "1", nullptr},
        {"Movacalnet", "06", "1", nullptr},         {"Movacalnet", "abc", "1", nullptr},
        {"OpenDolphin", "0", "123", "000123"},      {"OpenDolphin", "13", "1", "0000000000001"},
        {"OpenDolphin", "99", "A1", "A1"},          {"OpenDolphin", "14", "1", nullptr},
    };
    for (const auto& c : cases) {
        SendFixture fx;
        auto out = fx.EnableTarget(c.section);
        fx.settings.Set(c.section, "Keta", c.keta);
        fx.AddHeader("00000001", "0120", c.id, "20240105");
        fx.AddItems("00000001", {{"C1", "A", "1"}});
        const std::string label = std::string(c.section) + " " + c.keta;
        // A null expected text marks a refused width. The send must then leave no file at all, so
        // the case ends before OnlyFile looks for one.
        if (!c.written) {
            EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 16) << label;
            EXPECT_EQ(fx.log.back(), "0|桁数指定エラー(U16) -- " + std::string(c.section) + "Edit :2026-03-04 09:08:07");
            EXPECT_TRUE(fx.FilesIn(out).empty()) << label;
            continue;
        }
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << label;
        const std::string text = fx.ReadText(fx.OnlyFile(out));
        // The delimiters are part of the search text, so the width is matched exactly: a field
        // with 0000123 does not contain ,"000123",. OpenDolphin writes no quotes, and there the
        // record key in front anchors the field.
        const std::string field = std::string(c.section) == "Movacalnet" ? ",\"" + std::string(c.written) + "\","
                                                                         : ",00000001," + std::string(c.written) + ",";
        EXPECT_NE(text.find(field), std::string::npos) << label << " " << text;
    }
}
