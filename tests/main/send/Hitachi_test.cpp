#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/StoredRecord.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class HitachiTest : public ::testing::Test {
protected:
    HitachiTest()
    {
        out = fx.EnableTarget("HITACHI");
        fx.settings.Set("HITACHI", "Kensa", "HT0001");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(HitachiTest, RecordPairsOfTheStoredRecordAndTheControlFile)
{
    AddStoredRecord(fx);
    fx.SetHeader("00000001", "KOMOKU04", " ORD123 ");
    EXPECT_EQ(Send(), 0);
    // Seven written items: two pairs of result and reference records, numbered 01 to 04, no line ends.
    EXPECT_EQ(SendFixture::Bytes(out / "KEKKA20260304090807_00000001.dat"),
              SendFixture::Bytes(qz::test::Fixture("send/hitachi_expected.dat")));
    EXPECT_EQ(SendFixture::Bytes(out / "KEKKA20260304090807_00000001.ctl"), "");
    EXPECT_EQ(fx.FilesIn(out).size(), 2u);

    // The program-wide counter keeps names of one second apart, also after other writers raised it.
    fx.counters.exportFileCounter = 41;
    EXPECT_EQ(Send(), 0);
    EXPECT_TRUE(std::filesystem::exists(out / "KEKKA20260304090807_00000042.dat"));
    EXPECT_TRUE(std::filesystem::exists(out / "KEKKA20260304090807_00000042.ctl"));
}

TEST_F(HitachiTest, SixItemsMakeFourRecords)
{
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.SetHeader("00000001", "KOMOKU04", "7");
    std::vector<Item> items;
    for (int i = 1; i <= 6; ++i) items.push_back({"C" + std::to_string(i), "N", std::to_string(i), i == 6 ? "L" : ""});
    fx.AddItems("00000001", items);
    EXPECT_EQ(Send(), 0);
    const std::string bytes = SendFixture::Bytes(out / "KEKKA20260304090807_00000001.dat");
    ASSERT_EQ(bytes.size(), 4u * 256);
    const std::string third = bytes.substr(512, 256);
    EXPECT_EQ(third.substr(78, 32), "C6                      6       ");
    EXPECT_EQ(third.substr(110, 128), std::string(128, ' '));
    EXPECT_EQ(third.substr(238), "20240105  12    03");
    EXPECT_EQ(bytes.substr(768 + 68 + 37, 4 * 37), std::string(4 * 37, ' '));
    EXPECT_EQ(bytes.substr(1022), "04");
}

TEST_F(HitachiTest, ControlFileNamesAndOrderNumber)
{
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    // No order number: 24 before any file is touched.
    fx.SetHeaderNull("00000001", "KOMOKU04");
    EXPECT_EQ(Send(), 24);
    EXPECT_EQ(fx.log.back(), "0|オーダ番号なし(S24) -- HITACHIEdit :2026-03-04 09:08:07");
    fx.SetHeader("00000001", "KOMOKU04", "   ");
    EXPECT_EQ(Send(), 24);
    EXPECT_TRUE(fx.FilesIn(out).empty());

    // A fixed File gets its marker when its name holds ".dat" (each one made ".ctl"); a name
    // without ".dat" has no marker. A present marker stays.
    fx.SetHeader("00000001", "KOMOKU04", "ORD");
    struct Case { const char* file; const char* control; } cases[] = {
        {"result.dat", "result.ctl"}, {"a.dat.dat", "a.ctl.ctl"}, {"result.txt", nullptr}, {"result", nullptr},
        {"RESULT.DAT", nullptr}};
    for (const auto& c : cases) {
        fx.settings.Set("HITACHI", "File", c.file);
        const size_t before = fx.FilesIn(out).size();
        EXPECT_EQ(Send(), 0) << c.file;
        EXPECT_EQ(SendFixture::Bytes(out / c.file).size(), 512u) << c.file;
        if (c.control) EXPECT_EQ(SendFixture::Bytes(out / c.control), "") << c.file;
        else EXPECT_EQ(fx.FilesIn(out).size(), before + 1) << c.file;   // the data file alone
    }
    EXPECT_EQ(fx.counters.exportFileCounter, 0);
    // Every item excluded: no record, but the data file is there (empty when new) with its marker.
    fx.settings.Set("HITACHI", "File", "");
    fx.tables.kijyun = {MasterRow("K1", "A", "", "", "1")};
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(SendFixture::Bytes(out / "KEKKA20260304090807_00000001.dat"), "");
    EXPECT_EQ(SendFixture::Bytes(out / "KEKKA20260304090807_00000001.ctl"), "");
    fx.tables.kijyun.clear();
    // An order number wider than its field is refused, not cut into another order.
    fx.SetHeader("00000001", "KOMOKU04", "123456789012345678901");
    EXPECT_EQ(Send(), 16);
}
