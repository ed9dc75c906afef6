#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "main/send/core/WriterRegistry.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

TEST(Mnes, SpirometryLine)
{
    SendFixture fx;
    auto out = fx.EnableTarget("MNES");
    fx.tables.kijyun = {MasterRow("X", "HID", "", "", "1")};
    fx.AddHeader("00000001", "1150", "123", "20240105");
    fx.AddItems("00000001", {{"1150010", "VC", " ＜0.5 "},
                             {"1150020", "Pred.VC", "012.30"},
                             {"1150020", "Pred.VC", "2."},
                             {"1150030", "%VC", "Ventilator"},
                             {"1150070", "HID", "9"},
                             {"1150136", "%FEV1.0%G", "a,b"},
                             {"9999999", "OTHER", "7"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "00000001_00000123_20260304.csv");
    // No patient row: sex "3"; the later row of a code wins; a left-out item leaves its field empty.
    const std::string line = "20240105,00000001,123,3,<0.5,2.,Venti,,,,,,,,,a，b\r\n";
    EXPECT_EQ(fx.ReadText(file), line);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(fx.ReadText(file), line + line);
}

TEST(Mnes, OtherInstrumentsAreNotItsRecords)
{
    SendFixture fx;
    auto out = fx.EnableTarget("MNES");
    fx.AddPatient("123", "名", "ｶﾅ", "1");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"1150010", "VC", "1"}});
    // The dispatcher does not run it for another instrument's record, so that record's result stands.
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), code::NothingSent);
    EXPECT_TRUE(fx.FilesIn(out).empty());
    // Called for it all the same, the writer refuses before reading anything.
    for (const char* kiki : {"01150", "1150 ", "0120"}) {
        SendContext ctx{fx.env, "00000001", kiki, "123", "20240105", "1"};
        EXPECT_EQ((*BuiltInWriters().Find("MNESEdit"))(ctx), code::NotServed) << kiki;
        EXPECT_EQ(fx.log.back(), "0|対象検査機器以外(U15) -- MNESEdit :2026-03-04 09:08:07");
    }
}
