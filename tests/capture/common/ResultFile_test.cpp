#include "capture/common/ResultFile.h"

#include <gtest/gtest.h>

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(ResultFileName, NamesCountAndStamp) {
    CaptureFixture f;
    const NameResult a = ResultFileName(f.ctx, f.ctx.jyusinWKPath);
    const NameResult b = ResultFileName2(f.ctx, f.ctx.jyusinDataPath2);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(a.path, fs::path(f.ctx.jyusinWKPath) / "0490-1-2026121514053300001~QZB.csv");
    EXPECT_EQ(b.path.filename(), "0490-1-2026121514053300002~QZB.csv");
    EXPECT_TRUE(fs::is_directory(f.ctx.jyusinWKPath));  // last level created

    f.ctx.slot = "10";
    EXPECT_EQ(ResultFileName(f.ctx, f.base()).path.filename(), "0490-10-2026121514053300003~QZB.csv");
    f.ctx.slot = "";
    EXPECT_EQ(ResultFileName(f.ctx, f.base()).path.filename(), "0490--2026121514053300004~QZB.csv");
    f.process.fileCounter = 99999;
    EXPECT_EQ(ResultFileName(f.ctx, f.base()).path.filename(), "0490--20261215140533100000~QZB.csv");
}

// Names made in a row by one namer are the names of the routines at the same moments: the stamp
// follows the clock from one name to the next, the counter is the process's own.
TEST(ResultFileName, NamesInARowFollowTheClockAndTheCounter) {
    CaptureFixture f;
    ResultNames names(f.ctx, f.ctx.jyusinWKPath + "/");  // a folder given with its separator
    std::string path;
    ASSERT_TRUE(names.Next(path));
    EXPECT_EQ(path, f.ctx.jyusinWKPath + "/0490-1-2026121514053300001~QZB.csv");
    EXPECT_TRUE(fs::is_directory(f.ctx.jyusinWKPath));
    EXPECT_EQ(path.substr(names.NameAt()), "0490-1-2026121514053300001~QZB.csv");
    // Each step: the namer's name, then the routine's at the same moment.
    struct Step { LocalTime clock; std::int32_t counter; const char* name; const char* routine; };
    const Step steps[] = {
        {{2026, 12, 15, 14, 5, 33}, -1, "0490-1-2026121514053300002~QZB.csv", "0490-1-2026121514053300003~QZB.csv"},
        {{2026, 12, 15, 14, 5, 34}, -1, "0490-1-2026121514053400004~QZB.csv", "0490-1-2026121514053400005~QZB.csv"},
        {{2026, 12, 16, 14, 5, 34}, -1, "0490-1-2026121614053400006~QZB.csv", "0490-1-2026121614053400007~QZB.csv"},
        {{2027, 1, 1, 0, 0, 0}, 99999, "0490-1-20270101000000100000~QZB.csv", "0490-1-20270101000000100001~QZB.csv"},
    };
    for (const Step& s : steps) {
        f.clock = s.clock;
        if (s.counter >= 0) f.process.fileCounter = s.counter;
        ASSERT_TRUE(names.Next(path));
        EXPECT_EQ(path.substr(names.NameAt()), s.name);
        EXPECT_EQ(NextResultFileName(f.ctx, f.ctx.jyusinWKPath).path.filename(), s.routine);
    }
    // An unset folder names nothing and still takes a number.
    ResultNames none(f.ctx, "");
    const std::int32_t before = f.process.fileCounter;
    NameResult failure;
    EXPECT_FALSE(none.Next(path, &failure));
    EXPECT_FALSE(failure.error.empty());
    EXPECT_EQ(f.process.fileCounter, before + 1);
}

TEST(ResultFileName, Variants) {
    CaptureFixture f;
    const fs::path d = f.ctx.jyusinDataPath2;
    EXPECT_EQ(ResultFileName3(f.ctx, d, "T").path.filename(), "0490-T-2026121514053300001~QZB.csv");
    EXPECT_EQ(ResultFileName4(f.ctx, d, "a", "b").path.filename(), "0490-a-b-2026121514053300002~QZB.csv");
    struct Case { const char* kind; const char* name; };
    const Case attach[] = {{"0", "0490-2026121514053300003~QZB.pdf"}, {"1", "0490-2026121514053300004~QZB.jpg"},
                           {"2", "0490-2026121514053300005~QZB.ecg"}, {"3", "0490-2026121514053300006.pdf"},
                           {"5", ""}};
    for (const Case& c : attach) {
        const NameResult r = ResultAttachName(f.ctx, d, c.kind);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.path.filename().string(), c.name) << c.kind;
    }
    EXPECT_EQ(f.process.fileCounter, 7);  // the kind without a name still took a number
    EXPECT_EQ(ResultAttachName2(f.ctx, d, "1").path.filename(), "0490-2026121514053300008~QZB.jpg");
    EXPECT_EQ(ResultAttachName2(f.ctx, d, "x").path.filename(), "0490-2026121514053300009~QZB.pdf");
    std::string middle;
    EXPECT_EQ(ResultAttachName3(f.ctx, d, "2", middle).path.filename(), "0490-Z-2026121514053300010~QZB.PNG");
    EXPECT_EQ(middle, "Z");
    // A middle text from received data cannot leave the folder.
    EXPECT_EQ(ResultFileName3(f.ctx, d, "../x").path.parent_path(), d);
}

TEST(ResultFileName, TakenNameIsSkippedNotDeleted) {
    CaptureFixture f;
    fs::create_directories(f.ctx.jyusinDataPath);
    const fs::path taken = fs::path(f.ctx.jyusinDataPath) / "0490-1-2026121514053300001~QZB.csv";
    qz::WriteFileAtomic(taken, "waiting result\r\n");
    const NameResult r = ResultFileName(f.ctx, f.ctx.jyusinDataPath);
    EXPECT_EQ(r.path.filename(), "0490-1-2026121514053300002~QZB.csv");
    EXPECT_EQ(CaptureFixture::ReadText(taken), "waiting result\r\n");
}

TEST(ResultFile, WrittenInWorkFolderAndMovedWhole) {
    CaptureFixture f;
    f.ctx.curKanjyaId = "12345";
    ResultFile file(f.ctx);
    ResultRecord r = NewResultRecord(f.ctx);
    r.kensaYmd = "20261215";
    r.kanjyaId = "12345";
    r.kensaName = "ＷＢＣ";
    file.Add(r);
    file.AddLine(ErrorLine(f.ctx, "検査データなし。"));
    const HandOverResult h = file.HandOver(EmptyRule::Skip);
    ASSERT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.workPath.filename(), "0490-1-2026121514053300001~QZB.csv");
    EXPECT_EQ(h.target, fs::path(f.ctx.jyusinDataPath) / "0490-1-2026121514053300002~QZB.csv");
    EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinWKPath).empty());
    std::string bytes;
    qz::ReadFileBytes(h.target, bytes);
    EXPECT_EQ(bytes, qz::ToCp932(file.Lines()[0]) + "\r\n" + qz::ToCp932(file.Lines()[1]) + "\r\n");
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0], "出力完了(Write) -- 0490-12345-:2026-12-15 14:05:33");
}

TEST(ResultFile, TwoFilesInOneSecondBothArrive) {
    CaptureFixture f;
    for (int i = 0; i < 2; ++i) {
        ResultFile file(f.ctx);
        file.AddLine(ErrorLine(f.ctx, "受信データなし。"));
        ASSERT_TRUE(file.HandOver(EmptyRule::HandOver).ok);
    }
    const auto files = CaptureFixture::Files(f.ctx.jyusinDataPath);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "0490-1-2026121514053300002~QZB.csv");
    EXPECT_EQ(files[1].filename(), "0490-1-2026121514053300004~QZB.csv");
}

// Two programs of one slot start their counters at 0: the second must not replace the first's
// result that is still waiting for the main program.
TEST(ResultFile, SecondProgramOfTheSameSlotKeepsTheFirstResult) {
    CaptureFixture f;
    CaptureProcess other;
    other.now = f.process.now;
    CaptureContext second = f.ctx;
    second.process = &other;
    ResultFile a(f.ctx);
    a.AddLine("first");
    ResultFile b(second);
    b.AddLine("second");
    const HandOverResult ra = a.HandOver(EmptyRule::Skip);
    const HandOverResult rb = b.HandOver(EmptyRule::Skip);
    ASSERT_TRUE(ra.ok && rb.ok);
    EXPECT_NE(ra.target, rb.target);
    EXPECT_EQ(CaptureFixture::ReadText(ra.target), "first\r\n");
    EXPECT_EQ(CaptureFixture::ReadText(rb.target), "second\r\n");
}

TEST(ResultFile, EmptyFileRules) {
    CaptureFixture f;
    ResultFile skipped(f.ctx);
    const HandOverResult s = skipped.HandOver(EmptyRule::Skip);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.empty);
    EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinWKPath).empty());
    EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinDataPath).empty());
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0], "Size=0のため出力なし -- 0490--:2026-12-15 14:05:33");

    ResultFile handed(f.ctx);
    const HandOverResult h = handed.HandOver(EmptyRule::HandOver);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(fs::file_size(h.target), 0u);
}

// Files moved one after another keep going to the hand-over folder by its name: one removed
// between two moves (and so one that is made anew) takes the next file, none goes where it was.
TEST(ResultFile, MovesInARowFollowAHandOverFolderMadeAnew) {
    CaptureFixture f;
    std::vector<fs::path> work;
    for (const char* line : {"a", "b", "c"}) {
        const HandOverResult w = WriteWorkFile(f.ctx, {line});
        ASSERT_TRUE(w.ok) << w.error;
        work.push_back(w.workPath);
    }
    HandOverMoves moves(f.ctx, nullptr);
    HandOverMoves::Moved first = moves.Move(work[0].native(), EmptyRule::HandOver);
    ASSERT_TRUE(first.ok) << first.error;
    fs::remove_all(f.ctx.jyusinDataPath);
    for (std::size_t n = 1; n < work.size(); ++n) {
        const HandOverMoves::Moved moved = moves.Move(work[n].native(), EmptyRule::Skip);
        ASSERT_TRUE(moved.ok) << moved.error;
        EXPECT_EQ(fs::path(moved.target).parent_path(), fs::path(f.ctx.jyusinDataPath));
        EXPECT_EQ(CaptureFixture::ReadText(moved.target), std::string(n == 1 ? "b" : "c") + "\r\n");
    }
    EXPECT_EQ(CaptureFixture::Files(f.ctx.jyusinDataPath).size(), 2u);
    EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinWKPath).empty());
}

TEST(ResultFile, MissingOrUnsetFoldersFailWithoutHandingOver) {
    CaptureFixture f;
    ResultFile file(f.ctx);
    file.AddLine("x");

    f.ctx.jyusinWKPath = (f.base() / "no" / "such" / "WK").string();  // only the last level is made
    HandOverResult r = file.HandOver(EmptyRule::Skip);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("作業フォルダ: "), std::string::npos);

    f.ctx.jyusinWKPath = "";  // an unset folder never means the root
    r = file.HandOver(EmptyRule::Skip);
    EXPECT_FALSE(r.ok);

    // The hand-over folder cannot be made: the written file stays in the work folder.
    f.ctx.jyusinWKPath = (f.base() / "WK").string();
    f.ctx.jyusinDataPath = (f.base() / "missing" / "Out").string();
    r = file.HandOver(EmptyRule::Skip);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(CaptureFixture::Files(f.ctx.jyusinWKPath).size(), 1u);
    EXPECT_EQ(CaptureFixture::ReadText(r.workPath), "x\r\n");
    EXPECT_FALSE(f.pane.empty());  // the failure is in the log
}

TEST(ResultFile, AHandOverFolderNotThereYetIsMadeUnderEitherEmptyRule) {
    for (const EmptyRule rule : {EmptyRule::HandOver, EmptyRule::Skip}) {
        CaptureFixture f;
        ASSERT_FALSE(fs::exists(f.ctx.jyusinDataPath));
        ResultFile file(f.ctx);
        file.AddLine("x");
        const HandOverResult r = file.HandOver(rule);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.target, fs::path(f.ctx.jyusinDataPath) / "0490-1-2026121514053300002~QZB.csv");
        EXPECT_EQ(CaptureFixture::ReadText(r.target), "x\r\n");
        EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinWKPath).empty());

        // Only its last level is made: a deeper one fails and the file stays in the work folder.
        f.ctx.jyusinDataPath = (f.base() / "missing" / "Out").string();
        const HandOverResult deeper = file.HandOver(rule);
        EXPECT_FALSE(deeper.ok);
        EXPECT_NE(deeper.error.find("引渡しフォルダ: "), std::string::npos) << deeper.error;
        EXPECT_EQ(CaptureFixture::Files(f.ctx.jyusinWKPath).size(), 1u);
    }
}

} // namespace
} // namespace qz::capture
