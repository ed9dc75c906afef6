/*
 * Sends one record's five results as Dopanet comma-separated text and compares the whole file,
 * first under a name taken from the fixture's clock, then twice into a fixed file.
 */
#include <gtest/gtest.h>

#include "base/foundation/Text.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

TEST(Dopanet, LinesFlagsAndUnits)
{
    SendFixture fx;
    auto out = fx.EnableTarget("Dopanet");
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), MasterRow("K9", "HID", "", "", "1"),
                        MasterRow("K2", "NA", "1", "")};
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "1");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "093000");
    // GLU 120.50 lies above 110, so the row carries H in place of the stored L. NA 12.50 is not
    // below its single bound of 1, and there the stored L stays. HID drops out through its K9 row,
    // the "*" of C5 is not sent as a flag, and its comma turns full-width so the row keeps its
    // columns.
    fx.AddItems("00000001", {{"C1", "GLU", "120.50", "L", "", "", "g"},
                             {"C2", "NA", "12.50", "L"},
                             {"C3", "HID", "1"},
                             {"C4", "X", "1", "L", "", "", "u"},
                             {"C5", "Y", "a,b", "*"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304090807.txt");
    const std::string lead = "20240105,123,ﾔﾏﾀﾞ,男性,";
    const std::string text = lead + "K1,血糖,H,70,110,,120.50,mg/dL,HVM,093000\r\n" + lead +
                             "K2,NA,L,1,,,12.50,,HVM,093000\r\n" + lead + "C4,X,L,,,,1,u,HVM,093000\r\n" + lead +
                             "C5,Y,,,,,a，b,,HVM,093000\r\n";
    EXPECT_EQ(fx.ReadText(file), text);
    // Units can be left out; a fixed file collects the sends.
    fx.settings.Set("User", "TaniSend", "1");
    fx.settings.Set("Dopanet", "File", "d.txt");
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    // Both unit sources are blanked: mg/dL from the reference row and u from the item itself.
    const std::string noUnits = qz::ReplaceAll(qz::ReplaceAll(text, "mg/dL", ""), ",u,", ",,");
    EXPECT_EQ(fx.ReadText(out / "d.txt"), noUnits + noUnits);
}
