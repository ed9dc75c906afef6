// The ECG file import (9070): date, time and patient from the file name, the file handed over as an
// attachment with one carrier line.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "base/foundation/Files.h"

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

struct FukudaECG : LinkFolderImport {
    void SetUp() override { Use("9070"); }
};

TEST_F(FukudaECG, NamesGiveTheCarrierLinesAndFilesBecomeAttachments)
{
    h.ctx.entryKey = "E1";
    DropBytes("FX_01_20261216_093000_ID00123.ECG", std::string("ECG\0one", 7));
    DropBytes("sub/FX_01_20261215_1100_id00123.ecg", "ECG two");
    DropBytes("FX_20261216_0930_ID1.ECG", "four parts");
    DropBytes("FX_01_20261216_093000_ID5.txt", "other");
    DropBytes("a_b_notadate_1015_ID9.ECG", "no date");
    const ParseReport r = TwoTicks();
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    auto first = F(files[0].at(0));
    ASSERT_EQ(first.size(), 19u);
    const std::string attach = first[16];
    EXPECT_EQ(fs::path(attach).parent_path(), fs::path(h.ctx.jyusinDataPath2));
    EXPECT_EQ(fs::path(attach).filename().string().substr(0, 5), "9070-");
    EXPECT_EQ(attach.substr(attach.size() - 8), "~QZB.ecg");
    // The result file takes its number first (00001), then its attachment.
    EXPECT_EQ(attach.substr(attach.size() - 13), "00002~QZB.ecg");
    first[16].clear();
    EXPECT_EQ(first, (std::vector<std::string>{"20261216", "093000", "E1", "123", "9070", "Analyser", "000000", "",
                                               "", "", "", "", "", "", "", "HVM", "", "", ""}));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(attach, bytes));
    EXPECT_EQ(bytes, std::string("ECG\0one", 7));
    // Neither removal matches "id00123.ecg": it stays as it is; a second attachment of its own.
    const auto second = F(files[1].at(0));
    EXPECT_EQ(Cells(second, {1, 2, 4}), (std::vector<std::string>{"20261215", "1100", "id00123.ecg"}));
    EXPECT_NE(second[16], attach);
    EXPECT_TRUE(fs::exists(second[16]));
    EXPECT_FALSE(Exists("FX_01_20261216_093000_ID00123.ECG"));
    // A name of four parts cannot be placed: set aside, not read at every tick.
    EXPECT_FALSE(Exists("FX_20261216_0930_ID1.ECG"));
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9070_1" / "FX_20261216_0930_ID1.ECG"));
    EXPECT_TRUE(Exists("FX_01_20261216_093000_ID5.txt"));
    // A name whose date is no date is set aside with its reason, before any copy of it is made.
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "9070_1" / "a_b_notadate_1015_ID9.ECG"));
    EXPECT_TRUE(PaneHas("ファイル名の日付(notadate)は日付ではありません"));
    std::size_t copies = 0;
    for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2))
        copies += e.is_regular_file();
    EXPECT_EQ(copies, 2u);
    // Two closing lines, both naming the patient of the file read last.
    std::vector<std::string> closing;
    for (const std::string& l : h.pane)
        if (l.rfind("出力完了(Write) -- ", 0) == 0)
            closing.push_back(l);
    EXPECT_EQ(closing, (std::vector<std::string>{"出力完了(Write) -- 9070-id00123.ecg-E1:2026-12-16 10:20:30",
                                                 "出力完了(Write) -- 9070-id00123.ecg-E1:2026-12-16 10:20:30"}));
}

TEST_F(FukudaECG, CommandLinePatientEmptyFolderAndBlockedSideFolder)
{
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "";
    DropBytes("FX_01_20261216_093000_ID00123.ECG", "x");
    TwoTicks();
    EXPECT_EQ(h.Fields(0).at(3), "");
    // An empty folder says so at every tick.
    h.pane.clear();
    TwoTicks();
    EXPECT_EQ(h.pane.size(), 2u);
    EXPECT_TRUE(PaneHas("出力データなし -- 9070-"));
    // The side folder cannot be made: nothing goes over and the file stays.
    h.ctx.settings.inData = in.string();
    ASSERT_TRUE(WriteFileAtomic(fs::path(h.ctx.jyusinDataPath2).parent_path() / "blocked", "x"));
    h.ctx.jyusinDataPath2 = (fs::path(h.ctx.jyusinDataPath2).parent_path() / "blocked" / "side").string();
    DropBytes("FX_01_20261216_093000_ID7.ECG", "y");
    EXPECT_TRUE(TwoTicks().handedOver.empty());
    EXPECT_TRUE(Exists("FX_01_20261216_093000_ID7.ECG"));
}

// Without its link folder the import says so once and polls on, so the folder can come back.
TEST_F(FukudaECG, MissingLinkFolderIsSaidOnceAndThePollingGoesOn)
{
    h.ctx.settings.inData = (in / "gone").string();
    h.Tick();
    h.Tick();
    EXPECT_FALSE(h.ctx.Process().abnormalEnd);
    EXPECT_FALSE(PaneHas("プログラム異常終了"));
    EXPECT_EQ(h.pane.size(), 1u);
    EXPECT_TRUE(PaneHas("対象となるフォルダが指定されていません(FukudaECGEdit)"));
}

} // namespace
} // namespace qz::parsers::test
