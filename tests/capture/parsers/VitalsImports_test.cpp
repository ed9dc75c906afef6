// Link-folder imports of vital readings: UNEX EF results and reports, MediSafe FitReader files.
#include "tests/capture/parsers/LinkFolderFixture.h"
#include "tests/capture/parsers/PaneClosing.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

using VitalsImport = LinkFolderImport;

// A UNEX EF measurement line of `count` fields.
std::string UnexLine(const std::string& id, std::size_t count)
{
    std::vector<std::string> f(count);
    f[0] = id;
    f[4] = "\"2026/12/15 09:30:45\"";
    f[5] = "3.80";
    f[6] = "4.02";
    f[8] = "<0.1";
    if (count >= 12)
        f[11] = "5.20";
    if (count >= 92)
        f[91] = " 0.35 ";
    std::string line;
    for (std::size_t i = 0; i < count; ++i)
        line += (i ? "," : "") + f[i];
    return line;
}

TEST_F(VitalsImport, UnexResultFilesOneResultFileEach)
{
    h.ctx.entryKey = "E1";
    Drop("DATA.CSV", "header\r\n" + UnexLine("=\"007\"", 92) + "\r\n" + UnexLine("AB-1", 12) + "\r\n");
    Drop("sub/other.csv", "header\r\n" + UnexLine("9", 92) + "\r\n");
    Drop("empty.csv", "header only\r\n");
    ParseReport r = TwoTicks();
    // The two patients of DATA.CSV go over in a result file each: the main program files a result
    // file under its first line's patient.
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 5u);
    ASSERT_EQ(files[1].size(), 4u);
    std::vector<std::string> lines = files[0];
    lines.insert(lines.end(), files[1].begin(), files[1].end());
    const auto first = F(lines[0]);
    EXPECT_EQ(first[3], "7");
    EXPECT_EQ(first[0], "20261215");
    EXPECT_EQ(first[1], "093045");
    EXPECT_EQ(first[7], "1450020");
    EXPECT_EQ(F(lines[2])[13], "＜0.1");
    EXPECT_EQ(F(lines[4])[7], "1450050");
    EXPECT_EQ(F(lines[4])[13], "0.35");
    EXPECT_EQ(F(lines[5])[3], "AB-1");
    EXPECT_EQ(F(lines[8])[7], "1450040");
    EXPECT_EQ(F(lines[8])[13], "5.20");
    EXPECT_FALSE(fs::exists(in / "DATA.CSV"));
    EXPECT_FALSE(fs::exists(in / "empty.csv"));
    EXPECT_TRUE(fs::exists(in / "sub" / "other.csv"));
    // Each CSV is handed over when it is read whole: both files of DATA.CSV name its last line's
    // patient; the header-only CSV after it names what was last set.
    EXPECT_EQ(HandOverLinesOf(h.pane),
              (std::vector<std::string>{"出力完了(Write) -- 1450-AB-1-E1",
                                        "出力完了(Write) -- 1450-AB-1-E1",
                                        "Size=0のため出力なし -- 1450-AB-1-E1"}));
}

TEST_F(VitalsImport, UnexReportsBecomeAttachments)
{
    h.ctx.settings.outPtn = "1";
    Drop("000.jpg", "JPEG"); // listed first: set aside, it leaves no empty result file to go over
    Drop("00123_20261215_093000.jpg", "JPEG");
    Drop("noparts.jpg", "JPEG");
    Drop("r.csv", "header\r\n");
    ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 1u);
    const auto f = F(h.Lines().at(0));
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "093000");
    EXPECT_EQ(f[7] + f[8] + f[13], "");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(f[16], bytes));
    EXPECT_EQ(bytes, "JPEG");
    EXPECT_NE(f[16].find("~QZB.jpg"), std::string::npos);
    EXPECT_FALSE(fs::exists(in / "00123_20261215_093000.jpg"));
    // A name without patient, date and time is set aside, not lost; other kinds stay.
    EXPECT_FALSE(fs::exists(in / "noparts.jpg"));
    EXPECT_FALSE(fs::exists(in / "000.jpg"));
    EXPECT_TRUE(fs::exists(in / "r.csv"));
}

TEST_F(VitalsImport, MediSafeKindsTimingAndHandOverBeforeDelete)
{
    Use("1790");
    std::vector<std::string> bp(11);
    bp[1] = "0042";
    bp[7] = "128";
    bp[8] = "";
    bp[9] = "64";
    bp[10] = "2026/12/15 07:05:00";
    std::vector<std::string> glucose(14);
    glucose[0] = "A0600";
    glucose[1] = "0042";
    glucose[12] = ">600";
    glucose[13] = "2026-12-15 08:00:00";
    auto join = [](const std::vector<std::string>& f) {
        std::string s;
        for (std::size_t i = 0; i < f.size(); ++i)
            s += (i ? "," : "") + ("\"" + f[i] + "\"");
        return s;
    };
    std::vector<std::string> other = bp;
    other[1] = "0043";
    Drop("fr_2_a.csv", join(bp) + "\r\n\r\n" + join(other) + "\r\n");
    // A reading cut short (the date field missing) is none this import can place.
    std::vector<std::string> cut(bp.begin(), bp.begin() + 10);
    Drop("fr_2_c.csv", join(bp) + "\r\n" + join(cut) + "\r\n");
    Drop("sub/fr_4_b.CSV", join(glucose) + "\r\n");
    Drop("fr_4.csv", join(glucose) + "\r\n");
    // The first poll sees the files still being written: it lists every one, and it does not say
    // that the folder has none.
    h.Tick();
    EXPECT_FALSE(PaneHas("出力データなし"));
    std::string list;
    ASSERT_TRUE(ReadFileBytes(fs::path(h.ctx.baseFolder) / "WkData1790_1.txt", list));
    EXPECT_EQ(list, (in / "fr_2_a.csv").string() + "\r\n" + (in / "fr_2_c.csv").string() + "\r\n" +
                        (in / "fr_4.csv").string() + "\r\n" + (in / "sub" / "fr_4_b.CSV").string() + "\r\n\r\n");
    ParseReport r = h.Tick();
    // The second patient of fr_2_a.csv goes over in a result file of its own; the short line of
    // fr_2_c.csv is refused alone, in an error file of its own, and the good line before it goes over.
    ASSERT_EQ(r.handedOver.size(), 5u);
    const auto files = h.Files();
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(F(files[0][0])[7], "1790020");
    EXPECT_EQ(F(files[0][0])[3], "42");
    EXPECT_EQ(F(files[0][0])[1], "070500");
    EXPECT_EQ(F(files[0][1])[7], "1790040");
    ASSERT_EQ(files[1].size(), 2u);
    for (const std::string& line : files[1])
        EXPECT_EQ(F(line)[3], "43");
    ASSERT_EQ(files[2].size(), 2u);
    EXPECT_EQ(F(files[2][0])[3], "42");
    EXPECT_EQ(F(files[2][1])[7], "1790040");
    ASSERT_EQ(files[3].size(), 1u);
    EXPECT_EQ(files[3][0].rfind("ERROR:", 0), 0u);
    ASSERT_EQ(files[4].size(), 1u);
    EXPECT_EQ(F(files[4][0])[7], "1790080");
    EXPECT_EQ(F(files[4][0])[13], "＞600");
    EXPECT_EQ(F(files[4][0])[0], "20261215");
    EXPECT_FALSE(fs::exists(in / "fr_2_a.csv"));
    EXPECT_FALSE(fs::exists(in / "fr_2_c.csv"));
    EXPECT_FALSE(fs::exists(in / "sub" / "fr_4_b.CSV"));
    // No kind before a further "_": not read, set aside out of the link folder.
    EXPECT_FALSE(fs::exists(in / "fr_4.csv"));
    // The short line is said with its reason and kept raw, though Log is off.
    EXPECT_TRUE(PaneHas("2行目の項目が11に足りません"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Slog"));
    // The poll's files go over after its last file: every closing line names the last line read
    // (the glucose reading of 42), the file of 43 too.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 5u);
    for (const std::string& line : closing)
        EXPECT_EQ(line.rfind("出力完了(Write) -- 1790-42-", 0), 0u) << line;

    h.Tick();
    EXPECT_NE(h.pane.back().find("出力データなし -- 1790-"), std::string::npos);

    // A link folder that is not there: the routine's own line with the start values of the keys.
    h.ctx.settings.inData = (in / "gone").string();
    h.Tick();
    EXPECT_TRUE(PaneHas("対象となるフォルダが指定されていません(MediSafeEdit) -- Error=0:1790-0-0:"));
}

} // namespace
} // namespace qz::parsers::test
