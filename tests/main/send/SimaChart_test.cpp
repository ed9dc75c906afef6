#include <gtest/gtest.h>

#include <algorithm>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/HeldFile.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/StoredRecord.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class SimaChartTest : public ::testing::Test {
protected:
    SimaChartTest()
    {
        fx.env.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
        out = fx.EnableTarget("SimaChart");
        fx.settings.Set("SimaChart", "Kensa", "SC01");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
    std::vector<std::chrono::milliseconds> slept;
};

TableRow ItemTableRow(const std::string& code, const std::string& first)
{
    return {code,  first, "GLU", "mg/dL", "70-110", "01",  "A",   "1",   "2",   "3",  "空腹時",
            "食後", "N",   "20240101", "20241231", "001", "002", "70", "110", "X", "Y", "GRP1"};
}

} // namespace

TEST_F(SimaChartTest, LinesOfTheStoredRecordWithItemAttributes)
{
    AddStoredRecord(fx);
    // The first row of a code counts.
    fx.tables.simaChart = {ItemTableRow("K1", "血糖値"), ItemTableRow("K1", "other")};
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "000000012320260304090807.dat");
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/simachart_expected.dat")));
    EXPECT_TRUE(slept.empty());
}

TEST_F(SimaChartTest, WidthsNeverMoveTheFields)
{
    // A long kana name is cut to its 20 bytes, never growing the line.
    fx.AddPatient("123", "名", "ヤマダヤマダヤマダヤマダ", "1");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "1");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    EXPECT_EQ(Send(), 0);
    std::string bytes = SendFixture::Bytes(fx.OnlyFile(out));
    ASSERT_EQ(bytes.size(), 706u);
    EXPECT_EQ(bytes.substr(48, 20), "\x83\x84\x83\x7d\x83\x5f\x83\x84\x83\x7d\x83\x5f\x83\x84\x83\x7d\x83\x5f\x83\x84");
}

TEST_F(SimaChartTest, TooWideValuesRefuseTheSend)
{
    // A value, an ID or a number in an attribute wider than its field is refused (16, logged),
    // never cut into another result or patient, and nothing is written.
    struct Case { const char* id; const char* value; const char* attribute; const char* logged; } cases[] = {
        {"123", "1234567890", "", "項目 C1 値 1234567890"},
        {"12345678901", "1", "", "患者ID 12345678901"},
        {"123", "1", "123456789012345678901234567890123", "SimaChart項目 C1 列1"},
    };
    for (const auto& c : cases) {
        SendFixture f;
        auto dir = f.EnableTarget("SimaChart");
        f.tables.simaChart = {ItemTableRow("C1", c.attribute)};
        f.AddHeader("00000001", "0120", c.id, "20240105");
        f.AddItems("00000001", {{"C1", "A", c.value}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 16) << c.logged;
        EXPECT_NE(f.log.back().find(c.logged), std::string::npos) << f.log.back();
        EXPECT_TRUE(f.FilesIn(dir).empty());
    }
}

TEST_F(SimaChartTest, AWordInAnAttributeWiderThanItsFieldIsCutWithALogLine)
{
    // The item's name in the table, 36 bytes for a 32-byte field: cut at a character boundary,
    // logged, and the line keeps its layout.
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    fx.tables.simaChart = {ItemTableRow("C1", "血糖値血糖値血糖値血糖値血糖値血糖値")};
    EXPECT_EQ(Send(), 0);
    const std::string bytes = SendFixture::Bytes(fx.OnlyFile(out));
    ASSERT_EQ(bytes.size(), 706u);
    EXPECT_EQ(bytes.substr(267, 32), qz::ToCp932("血糖値血糖値血糖値血糖値血糖値血"));
    EXPECT_EQ(bytes.substr(299, 3), "GLU");
    const bool logged = std::any_of(fx.log.begin(), fx.log.end(), [](const std::string& l) {
        return l.find("SimaChart項目 C1 列1を32バイトで切りました") != std::string::npos;
    });
    EXPECT_TRUE(logged);
}

TEST_F(SimaChartTest, WaitsForAFileAnotherProgramHolds)
{
    fx.settings.Set("SimaChart", "File", "sc.dat");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1", "H"}});
    ExpectRefusedWhileHeldThenWritten(fx, out / "sc.dat", "SimaChartEdit", [this] { return Send(); });
    std::string bytes = SendFixture::Bytes(out / "sc.dat");
    ASSERT_EQ(bytes.size(), 706u);
    EXPECT_EQ(bytes.substr(78, 26), "C1                      1O");
}
