// At start: a complete result file a kill left in the work folder is handed over, a broken one set
// aside with a log line, another slot's files left alone.
#include "capture/recovery/WorkFolderRecovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/HandOverNote.h"
#include "capture/common/ResultFile.h"
#include "tests/capture/common/CaptureFixture.h"

namespace fs = std::filesystem;
using namespace qz::capture;
using qz::capture::test::CaptureFixture;

namespace {

const std::string kLine = "20261215,140533,0,123,0490,XN-350,000001,0490010,WBC,,,,,6.4,,HVM,,,";

struct Work : CaptureFixture {
    Work() { fs::create_directories(ctx.jyusinWKPath); }
    fs::path Put(const std::string& name, const std::string& bytes)
    {
        const fs::path p = fs::path(ctx.jyusinWKPath) / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

} // namespace

TEST(WorkFolderRecovery, CompleteFilesGoOverBrokenOnesAsideOtherSlotsStay)
{
    Work w;
    w.Put("0490-1-2026121514053300001~QZB.csv", qz::ToCp932(kLine + "\r\nERROR:受信データなし。,0490,XN-350\r\n"));
    w.Put("0490-1-2026121514053300002~QZB.csv", qz::ToCp932(kLine) + "\r\n" + "20261215,1405");  // cut by a kill
    w.Put("0490-1-2026121514053300003~QZB.csv", "");                                               // created, not written
    w.Put("0490-10-2026121514053300001~QZB.csv", kLine + "\r\n");  // slot 10's
    w.Put("2100-1-2026121514053300001~QZB.csv", kLine + "\r\n");   // another program's
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver, 1);
    EXPECT_EQ(r.setAside, 2);
    EXPECT_EQ(r.failed, 0);
    const auto out = CaptureFixture::Files(w.ctx.jyusinDataPath);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(CaptureFixture::ReadText(out[0]), kLine + "\r\nERROR:受信データなし。,0490,XN-350\r\n");
    EXPECT_EQ(CaptureFixture::Files(w.base() / "Quarantine" / "0490_1").size(), 2u);
    EXPECT_EQ(CaptureFixture::Files(w.ctx.jyusinWKPath).size(), 2u);  // slot 10's and code 2100's
    std::string pane;
    for (const auto& l : w.pane) pane += l + "\n";
    EXPECT_NE(pane.find("出力完了(Write) -- "), std::string::npos);
    EXPECT_NE(pane.find("前回の不完全な作業ファイルを退避しました(0490-1-2026121514053300002~QZB.csv"), std::string::npos)
        << pane;
    // A second start finds nothing more to do.
    const RecoveryReport again = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(again.handedOver + again.setAside + again.failed, 0);
}

TEST(WorkFolderRecovery, AFileAlreadyLinkedIntoTheHandOverFolderIsNotHandedOverTwice)
{
    Work w;
    const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", kLine + "\r\n");
    fs::create_directories(w.ctx.jyusinDataPath);
    ASSERT_EQ(::link(work.c_str(), (fs::path(w.ctx.jyusinDataPath) / "0490-1-2026121514053300002~QZB.csv").c_str()), 0);
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver, 0);
    EXPECT_EQ(CaptureFixture::Files(w.ctx.jyusinDataPath).size(), 1u);
    EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinWKPath).empty());
}

TEST(WorkFolderRecovery, AHandOverLeavesNoWorkNameThatANextStartCouldHandOverAgain)
{
    // The hand-over is one move: once the file is in the hand-over folder its work name is gone, so
    // after the main program has imported and deleted it a restart finds nothing to hand over.
    Work w;
    const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", kLine + "\r\n");
    const HandOverResult moved = MoveToHandOver(w.ctx, work, EmptyRule::HandOver);
    ASSERT_TRUE(moved.ok);
    EXPECT_FALSE(fs::exists(work));
    fs::remove(moved.target);  // imported
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver + r.setAside + r.failed, 0);
    EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinDataPath).empty());
}

TEST(WorkFolderRecovery, TheLinesOfAParseThatFailedPartWayAreSetAsideNotHandedOver)
{
    Work w;
    // Whole lines, but the parse that wrote them stopped before the reception's end.
    const HandOverResult kept = WriteUnfinishedWorkFile(w.ctx, {kLine, kLine});
    ASSERT_TRUE(kept.ok);
    EXPECT_TRUE(IsUnfinishedWorkFile(kept.workPath));
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver, 0);
    EXPECT_EQ(r.setAside, 1);
    EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinDataPath).empty());
    const auto aside = CaptureFixture::Files(w.base() / "Quarantine" / "0490_1");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(CaptureFixture::ReadText(aside[0]), kLine + "\r\n" + kLine + "\r\n") << "kept, not lost";
}

TEST(WorkFolderRecovery, CompleteMeansWholeLinesOfAResultFile)
{
    struct Case {
        std::string bytes;
        bool complete;
    } cases[] = {
        {kLine + "\r\n", true},
        {"ERROR:x\r\n", true},
        {kLine, false},
        {"a,b,c\r\n", false},
        {kLine + "\r\n\x81\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCompleteResultFile(c.bytes), c.complete) << c.bytes;
}

TEST(WorkFolderRecovery, AHandOverAcrossFileSystemsKilledAtAnyStepIsHandedOverExactlyOnce)
{
    // The copy road (work and hand-over folders on different devices), cut after each of its steps.
    // The main program may import the hand-over file before the restart or not; either way the file
    // reaches the hand-over folder exactly once over both runs.
    const CopyStep steps[] = {CopyStep::TempWritten, CopyStep::WorkMarked, CopyStep::Committed};
    for (const CopyStep at : steps) {
        for (const bool importedBeforeRestart : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(at) << " imported " << importedBeforeRestart);
            Work w;
            const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", kLine + "\r\n");
            const HandOverResult cut = CopyToHandOver(w.ctx, work, [&](CopyStep s) { return s == at; });
            EXPECT_FALSE(cut.ok);
            int handedOver = 0;
            const auto import = [&] {
                for (const fs::path& f : CaptureFixture::Files(w.ctx.jyusinDataPath)) {
                    if (f.filename().string()[0] == '.') continue;  // hidden: not for the main program
                    EXPECT_EQ(CaptureFixture::ReadText(f), kLine + "\r\n");
                    ++handedOver;
                    fs::remove(f);
                }
            };
            if (importedBeforeRestart) import();
            const RecoveryReport r = RecoverWorkFolder(w.ctx);
            EXPECT_EQ(r.setAside + r.failed, 0);
            import();
            EXPECT_EQ(handedOver, 1);
            EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinWKPath).empty());
            EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinDataPath).empty()) << "no temporary left";
        }
    }
}

TEST(WorkFolderRecovery, AnUninterruptedCopyHandsOverOnceAndLeavesNothingBehind)
{
    Work w;
    const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", kLine + "\r\n");
    const HandOverResult done = CopyToHandOver(w.ctx, work);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(CaptureFixture::Files(w.ctx.jyusinDataPath), std::vector<fs::path>{done.target});
    EXPECT_EQ(CaptureFixture::ReadText(done.target), kLine + "\r\n");
    EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinWKPath).empty());
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver + r.setAside + r.failed, 0);
}

// A folder import killed while handing an input over: before its note said "written" nothing went
// over (the work file is dropped, the input read again later); after it, the work files still
// waiting go over and the input is removed.
TEST(WorkFolderRecovery, FolderImportKilledDuringItsHandOver)
{
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written);
        Work w;
        const fs::path input = w.base() / "in" / "RT1.csv";
        fs::create_directories(input.parent_path());
        std::ofstream(input, std::ios::binary) << "1";
        const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", qz::ToCp932(kLine) + "\r\n");
        HandOverNote note = *HandOverNote::For(input);
        note.written = written;
        note.work = {work};
        ASSERT_TRUE(WriteHandOverNote(HandOverNotePath(w.ctx, input), note));
        const RecoveryReport r = RecoverWorkFolder(w.ctx);
        EXPECT_EQ(r.handedOver, written ? 1 : 0);
        EXPECT_EQ(r.setAside + r.failed, 0);
        EXPECT_EQ(CaptureFixture::Files(w.ctx.jyusinDataPath).size(), written ? 1u : 0u);
        EXPECT_EQ(fs::exists(input), !written);
        EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinWKPath).empty()); // work file and note gone
    }
}

// The note is one "key<TAB>value" line a field, a work file a line, each path escaped so that no
// name (one with a backslash or a line break in it) can split a line or join two; read back it
// names the same files.
TEST(WorkFolderRecovery, AHandOverNoteKeepsItsBytesAndReadsBackAsWritten)
{
    Work w;
    HandOverNote note;
    note.input = "/site/in/RT1.csv";
    note.read.size = 12;
    note.read.time = 1700000000000000000;
    note.read.device = 2049;
    note.read.inode = 77;
    note.written = true;
    note.work = {"/site/wk/0490-1-2026121514053300001~QZB.csv", "/site/wk/odd\\name\nand~QZB.csv"};
    const fs::path path = HandOverNotePath(w.ctx, note.input);
    ASSERT_TRUE(WriteHandOverNote(path, note));
    EXPECT_EQ(CaptureFixture::ReadText(path), "input\t/site/in/RT1.csv\n"
                                              "size\t12\n"
                                              "time\t1700000000000000000\n"
                                              "device\t2049\n"
                                              "inode\t77\n"
                                              "done\t\n"
                                              "keepOld\t0\n"
                                              "state\twritten\n"
                                              "empty\tskip\n"
                                              "work\t/site/wk/0490-1-2026121514053300001~QZB.csv\n"
                                              "work\t/site/wk/odd\\\\name\\nand~QZB.csv\n");
    const std::optional<HandOverNote> read = ReadHandOverNote(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->work, note.work);
    EXPECT_EQ(read->read, note.read);
    EXPECT_TRUE(read->written);
}

// A noted hand-over whose work file holds no line (whatever empty rule the note carries) hands no
// empty result over: the file is deleted with "Size=0のため出力なし", the hand-over finished.
TEST(WorkFolderRecovery, ANotedWorkFileWithoutALineIsNeverHandedOver)
{
    for (const EmptyRule rule : {EmptyRule::HandOver, EmptyRule::Skip}) {
        SCOPED_TRACE(rule == EmptyRule::HandOver ? "handover" : "skip");
        Work w;
        const fs::path input = w.base() / "in" / "RT1.csv";
        fs::create_directories(input.parent_path());
        std::ofstream(input, std::ios::binary) << "1";
        const fs::path work = w.Put("0490-1-2026121514053300001~QZB.csv", "");
        HandOverNote note = *HandOverNote::For(input);
        note.written = true;
        note.empty = rule;
        note.work = {work};
        ASSERT_TRUE(WriteHandOverNote(HandOverNotePath(w.ctx, input), note));
        const RecoveryReport r = RecoverWorkFolder(w.ctx);
        EXPECT_EQ(r.handedOver + r.failed, 0);
        EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinDataPath).empty());
        EXPECT_TRUE(CaptureFixture::Files(w.ctx.jyusinWKPath).empty());
        std::string pane;
        for (const auto& l : w.pane) pane += l + "\n";
        EXPECT_NE(pane.find("Size=0のため出力なし -- "), std::string::npos) << pane;
    }
}

// A kill between a note's write and its rename leaves the write's temporary file: the next start
// removes this slot's, and leaves every other file of the work folder alone.
TEST(WorkFolderRecovery, ATemporaryNoteLeftByAKillIsSweptAtTheNextStart)
{
    Work w;
    const fs::path input = w.base() / "in" / "RT1.csv";
    const std::string note = HandOverNotePath(w.ctx, input).filename().string();
    const fs::path cut = w.Put("." + note + ".a1B2c3", "input\t");
    const fs::path otherSlot = w.Put("." + qz::ReplaceAll(note, "-1-", "-9-") + ".a1B2c3", "input\t");
    const fs::path otherFile = w.Put(".0490-1-2026121514053300001~QZB.csv.a1B2c3", qz::ToCp932(kLine));
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.handedOver + r.setAside + r.failed, 0);
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_TRUE(fs::exists(otherSlot));
    EXPECT_TRUE(fs::exists(otherFile));
}

// A note made when its input (or a file going with it) was already gone knows no file: a file put
// under either name afterwards is another one, and stays, even with the size and time the note
// carries.
TEST(WorkFolderRecovery, ANoteOfAnInputGoneWhenNotedLetsNoLaterFileUnderItsNameGo)
{
    Work w;
    const fs::path input = w.base() / "in" / "RT1.csv";
    const fs::path picture = w.base() / "in" / "RT1.jpg";
    HandOverNote note;
    note.input = input;
    note.written = true;
    note.with.push_back({picture, {}, {}, {}});
    ASSERT_TRUE(WriteHandOverNote(HandOverNotePath(w.ctx, input), note));
    fs::create_directories(input.parent_path());
    for (const fs::path& file : {input, picture}) {
        std::ofstream(file, std::ios::binary).close();
        const struct timespec epoch[2] = {{0, 0}, {0, 0}}; // the time a mark of no file carries
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), epoch, 0), 0);
    }
    const RecoveryReport r = RecoverWorkFolder(w.ctx);
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(fs::exists(input));
    EXPECT_TRUE(fs::exists(picture));
}
