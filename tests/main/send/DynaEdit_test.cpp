/*
 * Covers the DYNA target when it writes comma-separated text, one row per result sent. Each send
 * goes through DataSend, and the tests compare the result code, the log and the files left in the
 * folder. They cover a full file against a stored sample, the failure codes, the patient ID check,
 * appending with archiving, a file name that points outside the folder, and the choice of the H/L
 * flag.
 */
#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class DynaEditTest : public ::testing::Test {
protected:
    DynaEditTest()
    {
        // "1" selects the text file; the database tests set "2" here.
        fx.settings.Set("DYNA", "Output", "1");
        out = fx.Folder("dyna");
        fx.settings.Set("DYNA", "Path", out.string());
        fx.AddPatient("123", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
        fx.AddHeader("00000001", "0120", "123", "20260304");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(DynaEditTest, WritesTheExpectedFile)
{
    fx.tables.kijyun = {{"K01", "GLU", "70", "110", "", "", "血糖", "0", "0", "", "mg/dL"},
                        {"K02", "HIDE", "", "", "", "", "", "0", "1"},
                        {"K03", "WBC", "3.5", "9.0", "", "", "", "1", "0"}};
    fx.tables.henkan = {{"C4", "", "+-", "±", "0"}};
    fx.tables.outData = {{"2", "C5"}};
    // C6 holds a line break in its value and a comma in its unit. Those separate rows and fields
    // in this format, so passed on raw they would shift the columns after them.
    fx.AddItems("00000001", {{"C1", "GLU", "120", "", "", "", "mg"},
                             {"C2", "HIDE", "1"},
                             {"C3", "WBC", "0.55"},
                             {"C4", "PRO", "+-", "H", "", "", "", ""},
                             {"C5", "SKIP", "1"},
                             {"C6", "NA", "12.50\r\n", "L", "1", "2", "g,l"}});
    EXPECT_EQ(Send(), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "20260304090807.txt");
    std::string expected, actual;
    // Both files are read as raw bytes, so a change of encoding or line ends fails the comparison
    // too.
    ASSERT_TRUE(qz::ReadFileBytes(qz::test::Fixture("send/dyna_expected.txt"), expected));
    ASSERT_TRUE(qz::ReadFileBytes(files[0], actual));
    EXPECT_EQ(actual, expected);
}

TEST_F(DynaEditTest, FailuresInOrder)
{
    struct Case { const char* kana; const char* id; bool items; const char* path; SendResultCode code; const char* log; };
    // The table below keeps a bare pointer into this string, so it has to stay alive until the
    // loop ends.
    const std::string missing = (fx.temp.root() / "nope").string();
    // Each row puts right what stopped the row before it and runs into the next obstacle: no kana
    // (11), an ID that is no number (5), no items (8), no path set (10), a folder that does not
    // exist (17). Code 5 is the one that leaves no log line.
    Case cases[] = {
        {"", "123", true, "x", 11, "患者かななし(U11) -- DynaEdit :2026-03-04 09:08:07"},
        {"ｶﾅ", "A123", true, "x", 5, nullptr},
        {"ｶﾅ", "123", false, "x", 8, "検査データなし(S8) -- DynaEdit :2026-03-04 09:08:07"},
        {"ｶﾅ", "123", true, "", 10, "出力フォルダ指定なし(S10) -- DynaEdit :2026-03-04 09:08:07"},
        {"ｶﾅ", "123", true, missing.c_str(), 17, "出力フォルダなし(S17) -- DynaEdit :2026-03-04 09:08:07"},
    };
    int n = 2;
    for (const auto& c : cases) {
        // A new fixture per case starts with an empty log, so the size checks below count the
        // lines of this send alone.
        SendFixture f;
        f.settings.Set("DYNA", "Output", "1");
        f.settings.Set("DYNA", "Path", c.path);
        f.AddPatient(c.id, "名", c.kana, "1");
        std::string key = "0000000" + std::to_string(n++);
        f.AddHeader(key, "0120", c.id, "20260304");
        if (c.items) f.AddItems(key, {{"C1", "GLU", "1"}});
        EXPECT_EQ(DataSend(f.env, key, "1"), c.code) << c.code;
        if (c.log) {
            ASSERT_EQ(f.log.size(), 1u);
            EXPECT_EQ(f.log[0], std::string("0|") + c.log);
        } else {
            EXPECT_TRUE(f.log.empty());
        }
    }
}

TEST_F(DynaEditTest, AnIdWrittenWithAnExponentIsANumberAndGoesOverAsStored)
{
    fx.AddPatient("1E5", "名", "ｶﾅ", "1");
    fx.AddHeader("00000002", "0120", "1E5", "20260304");
    fx.AddItems("00000002", {{"C1", "GLU", "1"}});
    EXPECT_EQ(DataSend(fx.env, "00000002", "1"), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    // The first 13 characters are the date, the ID and their two commas. The ID stays 1E5 and is
    // not rewritten as 100000.
    EXPECT_EQ(fx.ReadText(files[0]).substr(0, 13), "20260304,1E5,");
}

TEST_F(DynaEditTest, FixedFileAppendsAndArchives)
{
    fx.settings.Set("DYNA", "File", "dyna.csv");
    // With LogSave on, each send also leaves a copy of its own under Sout in the AppPath folder,
    // in a subfolder for year and month.
    fx.settings.Set("User", "LogSave", "1");
    fx.settings.Set("User", "AppPath", fx.Folder("app").string());
    fx.AddItems("00000001", {{"C1", "GLU", "1"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    std::string text = fx.ReadText(out / "dyna.csv");
    EXPECT_EQ(text, "20260304,123,ﾔﾏﾀﾞ ﾀﾛｳ,,C1,GLU,,,,,1,\r\n20260304,123,ﾔﾏﾀﾞ ﾀﾛｳ,,C1,GLU,,,,,1,\r\n");
    auto archived = fx.FilesIn(fx.temp.root() / "app" / "Sout" / "202603");
    // The live file grows by one row per send, but the archive holds two files. Both sends fall in
    // the same second with the same key, so the second copy must get a different name from the
    // first.
    ASSERT_EQ(archived.size(), 2u);
    EXPECT_EQ(archived[0].filename(), "0120-20260304090807D_00000001.txt");
}

TEST_F(DynaEditTest, FileNameFromSettingsStaysInFolder)
{
    fx.settings.Set("DYNA", "File", "../escape.txt");
    fx.AddItems("00000001", {{"C1", "GLU", "1"}});
    // The result is the same 17 as for a missing folder. From the dyna folder the name would lead
    // to the temp root, which is where the next line looks.
    EXPECT_EQ(Send(), 17);
    EXPECT_FALSE(std::filesystem::exists(fx.temp.root() / "escape.txt"));
}

// The instrument's own H/L stands in only when the reference row judged nothing and gave no bound.
TEST_F(DynaEditTest, StoredFlagOnlyWithoutBounds)
{
    fx.tables.kijyun = {{"K01", "GLU", "70", "110"}, {"K02", "CRP", "", ""}};
    // GLU 100 lies within 70 to 110, so its stored H is dropped. CRP has a row without bounds and
    // NA has no row at all, so H and L go out as stored, NA under its own code C3.
    fx.AddItems("00000001", {{"C1", "GLU", "100", "H"}, {"C2", "CRP", "9", "H"}, {"C3", "NA", "1", "L"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)),
              "20260304,123,ﾔﾏﾀﾞ ﾀﾛｳ,,K01,GLU,,70,110,,100,\r\n"
              "20260304,123,ﾔﾏﾀﾞ ﾀﾛｳ,,K02,CRP,H,,,,9,\r\n"
              "20260304,123,ﾔﾏﾀﾞ ﾀﾛｳ,,C3,NA,L,,,,1,\r\n");
}
