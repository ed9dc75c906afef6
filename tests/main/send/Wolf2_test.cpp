#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// One 36-field line as the target reads it.
std::string Line(const std::string& company, const std::string& code, const std::string& name,
                 const std::string& flag, const std::string& mark, const std::string& value, const std::string& unit,
                 const std::string& low = "", const std::string& high = "")
{
    const bool range = !low.empty() && !high.empty();
    std::vector<std::string> f = {company, "20240105", "9999999999", "123", "123", "ﾔﾏﾀﾞ", "19800101", "2", "", "",
                                  "", "20240105", "2", "", code, name, "", "", "", "", "", "0", flag, mark, value,
                                  unit, range ? low + "　～　" + high : "", range ? "-" : "", low, high};
    f.resize(36);
    return QuotedLine(f);
}

class Wolf2Test : public ::testing::Test {
protected:
    Wolf2Test()
    {
        out = fx.EnableTarget("WOLF2");
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), MasterRow("K9", "HID", "", "", "1"),
                            MasterRow("", "ONE", "3", ""), MasterRow("K4", "DEC", "", "", "0", "", "")};
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ", "2");
        fx.AddHeader("00000001", "0120", "123", "20240105");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(Wolf2Test, LinesMarksAndRanges)
{
    fx.AddItems("00000001", {{"C1", "GLU", "120.50", "", "", "", "g"},
                             {"C2", "NA", "<=0.5", "L", "", "", "mEq"},
                             {"C3", "HID", "1"},
                             {"C4", "CL", ">=5"},
                             {"C5", "K", "<3", "H"},
                             {"C6", "P", ">7"},
                             {"C7", "Q", "＜3"},
                             {"C8", "ONE", "4"},
                             {"C9", "DEC", "012.30"},
                             {"C10", "PT", "2."},
                             {"C11", "NOTE", "a,\"b\""}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "HVM20260304090807.txt");
    EXPECT_EQ(fx.ReadText(file), Line("HVM", "K1", "血糖", "H", "", "120.50", "mg/dL", "70", "110") +
                                     Line("HVM", "C2", "NA", "L", "E", "0.5", "mEq") +
                                     Line("HVM", "C4", "CL", "", "U", "5", "") + Line("HVM", "C5", "K", "H", "L", "3", "") +
                                     Line("HVM", "C6", "P", "", "U", "7", "") + Line("HVM", "C7", "Q", "", "", "＜3", "") +
                                     Line("HVM", "", "ONE", "", "", "4", "", "3") +
                                     Line("HVM", "K4", "DEC", "", "", "12.30", "") + Line("HVM", "C10", "PT", "", "", "2.", "") +
                                     Line("HVM", "C11", "NOTE", "", "", "a,\"\"b\"\"", ""));
}

TEST_F(Wolf2Test, CompanyUnitsAndFixedFile)
{
    fx.AddItems("00000001", {{"C1", "GLU", "100", "", "", "", "g"}});
    fx.settings.Set("WOLF2", "KensaKaisya", "AB/CD");
    fx.settings.Set("User", "TaniSend", "1");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    // The first three characters name the file, made safe; the field keeps them as set.
    EXPECT_EQ(file.filename(), "AB_20260304090807.txt");
    const std::string line = Line("AB/", "K1", "血糖", "", "", "100", "", "70", "110");
    EXPECT_EQ(fx.ReadText(file), line);
    // A fixed file collects every send.
    fx.settings.Set("WOLF2", "File", "w.txt");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(out / "w.txt"), line + line);
}

TEST_F(Wolf2Test, EveryItemLeftOutStillMakesTheFile)
{
    fx.AddItems("00000001", {{"C3", "HID", "1"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), "");
}
