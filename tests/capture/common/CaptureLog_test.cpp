#include "capture/common/CaptureLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "capture/common/ResultFile.h"
#include "base/foundation/AppendOnce.h"

#include "CaptureFixture.h"
#include "tests/support/FailingWrites.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(CaptureLog, LineFormatPaneAndFile) {
    CaptureFixture f;
    f.ctx.curKanjyaId = "12345";
    const std::string line = CaptureLogWrite(f.ctx, "0", "出力完了(Write) -- 0490-12345-:2026-12-15 14:05:33");
    EXPECT_EQ(line, "【検査： 0490-0-2026-12-15 14:05:33】出力完了(Write) -- 0490-12345-:2026-12-15 14:05:33");
    EXPECT_EQ(CaptureLogPath(f.ctx), f.base() / "OstrelAPP0490.log");

    LogMessage(f.ctx, "プログラム開始 -- ", PaneSpacing::Wide);
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0], "プログラム開始 --   0490-12345-:2026-12-15 14:05:33");
    EXPECT_EQ(CaptureFixture::ReadText(CaptureLogPath(f.ctx)),
              line + "\r\n" + "【検査： 0490-0-2026-12-15 14:05:33】プログラム開始 -- 0490-12345-:2026-12-15 14:05:33\r\n");
}

// A patient ID from outside that holds a line feed, a CR or a NUL starts no line of its own: the
// file's line holds them written out; TAB stays.
TEST(CaptureLog, ControlCharactersFromOutsideAreWrittenOut) {
    CaptureFixture f;
    f.ctx.curKanjyaId = std::string("12\n【検査： 0490-0-2026-12-15 14:05:33】forged\r\0x\t", 55);
    LogMessage(f.ctx, "出力完了(Write) -- ");
    EXPECT_EQ(CaptureFixture::ReadText(CaptureLogPath(f.ctx)),
              "【検査： 0490-0-2026-12-15 14:05:33】出力完了(Write) -- 0490-12\\x0A【検査： "
              "0490-0-2026-12-15 14:05:33】forged\\x0D\\x00x\t-:2026-12-15 14:05:33\r\n");
}

TEST(CaptureLog, CodeIsPaddedInNamesNotInLines) {
    CaptureFixture f;
    f.ctx.mcd = "490";
    EXPECT_EQ(CaptureLogPath(f.ctx).filename(), "OstrelAPP0490.log");
    EXPECT_EQ(CaptureLogWrite(f.ctx, "0", "m"), "【検査： 490-0-2026-12-15 14:05:33】m");
    EXPECT_EQ(f.ctx.Tail(), "0490--:2026-12-15 14:05:33");
}

TEST(CaptureLog, RotatesOnlyAboveTheLimitAndKeepsEarlierCopies) {
    CaptureFixture f;
    f.process.logRotateBytes = 100;  // the rule, not the size, is under test
    const fs::path log = CaptureLogPath(f.ctx);
    const fs::path copy = f.base() / "Ostrel_APP_0490 2026-12-15.log";
    qz::WriteFileAtomic(log, std::string(100, 'a'));
    CaptureLogWrite(f.ctx, "0", "x");
    EXPECT_FALSE(fs::exists(copy));  // exactly at the limit: appended
    EXPECT_GT(fs::file_size(log), 100u);

    CaptureLogWrite(f.ctx, "0", "second");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(CaptureFixture::ReadText(log), "【検査： 0490-0-2026-12-15 14:05:33】second\r\n");
    const auto firstCopy = fs::file_size(copy);

    // A second rotation on the same day adds to the dated copy instead of replacing it.
    qz::WriteFileAtomic(log, std::string(150, 'b'));
    CaptureLogWrite(f.ctx, "0", "third");
    EXPECT_EQ(fs::file_size(copy), firstCopy + 150);
}

TEST(CaptureLog, MissingDataFolderLosesLinesQuietly) {
    CaptureFixture f;
    f.ctx.baseFolder = (f.base() / "gone").string();
    EXPECT_EQ(CaptureLogWrite(f.ctx, "0", "m"), "【検査： 0490-0-2026-12-15 14:05:33】m");
    LogMessage(f.ctx, "x -- ");
    EXPECT_FALSE(fs::exists(f.base() / "gone"));
    EXPECT_EQ(f.pane.size(), 1u);  // the pane still shows it
}

TEST(RawDataSave, OnlyWithLogSwitchAndIntoMonthFolders) {
    CaptureFixture f;
    EXPECT_TRUE(DataSaveFileTxt(f.ctx, "raw", 490, "20261215140533", 1).empty());
    EXPECT_FALSE(fs::exists(f.base() / "Slog"));

    f.ctx.settings.log = "1";
    f.clock = {2026, 11, 30, 23, 59, 59};
    const fs::path a = DataSaveFileTxt(f.ctx, "受信", 490, "20261130235959", 1);
    EXPECT_EQ(a, f.base() / "Slog" / "202611" / "0490-01-20261130235959_0001.txt");
    EXPECT_EQ(CaptureFixture::ReadText(a), "受信\r\n");
    // Every text of one code and one second goes into that file, one line each (a request and
    // its answer); a file taken away meanwhile is made anew, never with the lines taken.
    EXPECT_EQ(DataSaveFileTxt(f.ctx, "応答", 490, "20261130235959", 1), a);
    EXPECT_EQ(CaptureFixture::ReadText(a), "受信\r\n応答\r\n");
    fs::rename(a, f.base() / "taken.txt");
    EXPECT_EQ(DataSaveFileTxt(f.ctx, "三", 490, "20261130235959", 1), a);
    EXPECT_EQ(CaptureFixture::ReadText(a), "三\r\n");

    f.clock = {2026, 12, 1, 0, 0, 0};
    f.ctx.slot = "10";
    const fs::path src = f.base() / "in.xml";
    qz::WriteFileAtomic(src, "<x/>");
    EXPECT_EQ(DataSaveFileDat(f.ctx, src, 490, "20261201000000", "3"),
              f.base() / "Slog" / "202612" / "0490-10-20261201000000_3.dat");
    // The extension of an input file cannot lead out of the month folder.
    const fs::path c = DataSaveFile(f.ctx, src, 9010, "202612010000000001", "0001", "../../x");
    EXPECT_EQ(c.parent_path(), f.base() / "Slog" / "202612");
    EXPECT_EQ(CaptureFixture::ReadText(c), "<x/>");
}

TEST(RawSaves, CopiesNameTheSlotAndTheirPartAsGiven) {
    // Every save names the slot; a part is kept as the caller wrote it.
    CaptureFixture f;
    f.ctx.settings.log = "1";
    f.ctx.slot = "3";
    f.clock = {2024, 1, 5, 9, 30, 0};
    const fs::path src = f.base() / "c0521_1.txt";
    qz::WriteFileAtomic(src, "H|\\^&\r\n");
    const fs::path month = f.base() / "Slog" / "202401";
    const fs::path txt = DataSaveFileTxt(f.ctx, "H|", 521, "20240105093000", 1);
    const fs::path copy = DataSaveFile(f.ctx, src, 521, "20240105093000", "0001", "txt");
    const fs::path dat = DataSaveFileDat(f.ctx, src, 3130, "20240105093000", "0301");
    EXPECT_EQ(txt, month / "0521-03-20240105093000_0001.txt");
    // The copy of the block never replaces the text's file of its number: it takes the next one.
    EXPECT_EQ(copy, month / "0521-03-20240105093000_0002.txt");
    EXPECT_EQ(dat, month / "3130-03-20240105093000_0301.dat");
    EXPECT_EQ(CaptureFixture::ReadText(txt), "H|\r\n");
    EXPECT_EQ(CaptureFixture::ReadText(copy), "H|\\^&\r\n");
}

TEST(RawSaves, EveryCopyOfEveryReceptionOfOneSecondIsKeptAndTwoSlotsNeverShareAName) {
    // Four receptions inside one second, on two slots of one code in one data folder, each making
    // its copies by every path a program has (the block copies of a parse, a part's .dat, a block
    // kept whatever Log says, a refused reception's bytes): every copy is kept, under a name of its
    // own slot, with its own reception's bytes.
    CaptureFixture f;
    f.ctx.settings.log = "1";
    const std::string stamp = "20261215140533";
    using Copy = std::function<fs::path(const CaptureContext&, const fs::path&)>;
    const struct {
        const char* what;
        Copy copy;
    } paths[] = {
        {"DataSaveFile", [&](const CaptureContext& c, const fs::path& src) { return DataSaveFile(c, src, 980, stamp, "0001", "txt"); }},
        {"DataSaveFileDat", [&](const CaptureContext& c, const fs::path& src) { return DataSaveFileDat(c, src, 3130, stamp, "4"); }},
        {"KeepRawFile", [&](const CaptureContext& c, const fs::path& src) { return KeepRawFile(c, src, 2360, stamp, "0001", "txt"); }},
        {"KeepRawBytes", [&](const CaptureContext& c, const fs::path& src) {
             std::string bytes;
             qz::ReadFileBytes(src, bytes);
             return KeepRawBytes(c, bytes, 1740, stamp, 1);
         }},
        {"KeepUntaken", [&](const CaptureContext& c, const fs::path& src) {
             std::string bytes;
             qz::ReadFileBytes(src, bytes);
             return KeepUntaken(c, bytes, "", stamp);
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        std::set<fs::path> names;
        for (int reception = 0; reception < 4; ++reception) {
            for (const char* slot : {"1", "2"}) {
                CaptureContext ctx = f.ctx;
                ctx.slot = slot;
                const std::string bytes = std::string("reception ") + std::to_string(reception) + " of slot " + slot;
                const fs::path src = f.base() / "block.txt";
                ASSERT_TRUE(qz::WriteFileAtomic(src, bytes));
                const fs::path copy = p.copy(ctx, src);
                ASSERT_FALSE(copy.empty());
                EXPECT_TRUE(names.insert(copy).second) << copy;
                EXPECT_NE(copy.filename().string().find(std::string("-0") + slot + "-"), std::string::npos) << copy;
                std::string kept;
                ASSERT_TRUE(qz::ReadFileBytes(copy, kept));
                EXPECT_EQ(kept.substr(0, bytes.size()), bytes) << copy;
            }
        }
        EXPECT_EQ(names.size(), 8u);
    }
}

TEST(RawSaves, WhatAReceiverDidNotTakeIsKeptUnderItsCodeWithTheLineThatSaysWhy) {
    // Bytes as they came (no decoding), copy 1 of the process's own code, stamped now unless the
    // caller gives the message's stamp; the line naming why follows the copy, and an empty line
    // leaves the saying to the caller.
    CaptureFixture f;
    const std::string stray("\x82\xa0 STRAY\x1f", 9);
    const fs::path a = KeepUntaken(f.ctx, stray, "受信エラー：電文外の受信データを保存しました -- ");
    EXPECT_EQ(a, f.base() / "Slog" / "202612" / "0490-01-20261215140533_0001.txt");
    std::string bytes;
    ASSERT_TRUE(qz::ReadFileBytes(a, bytes));
    EXPECT_EQ(bytes, stray + "\r\n");
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0].rfind("受信エラー：電文外の受信データを保存しました -- 0490-", 0), 0u) << f.pane[0];
    const fs::path b = KeepUntaken(f.ctx, "late", "", "20261215140000");
    EXPECT_EQ(b.filename(), "0490-01-20261215140000_0001.txt");
    EXPECT_EQ(f.pane.size(), 1u);
    // A second stray text of the same second joins the second's copy behind the first.
    EXPECT_EQ(KeepUntaken(f.ctx, "again", ""), a);
    ASSERT_TRUE(qz::ReadFileBytes(a, bytes));
    EXPECT_EQ(bytes, stray + "\r\nagain\r\n");
}

TEST(RawSaves, KeptReceptionsOfOneSecondAreAllKept) {
    // Log off: only receptions that could not be used are kept, and two of them in one second
    // must not share a file.
    CaptureFixture f;
    const fs::path a = KeepRawText(f.ctx, "first", 490, "20261215140533", 1);
    const fs::path b = KeepRawBytes(f.ctx, "second", 490, "20261215140533", 1);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(b.filename(), "0490-01-20261215140533_0002.txt");
    EXPECT_EQ(CaptureFixture::ReadText(a), "first\r\n");
    EXPECT_EQ(CaptureFixture::ReadText(b), "second\r\n");
}

TEST(RawSaves, ACopyOfABusySecondIsNeverDroppedForWantOfAName) {
    // Every number of the second up to 10000 is taken (other copies, another program's): the next
    // copies take 10001 and on, each made once by one write, flushed with its folder once.
    CaptureFixture f;
    const fs::path month = f.base() / "Slog" / "202612";
    fs::create_directories(month);
    for (int n = 1; n <= 10000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "0490-01-20261215140533_%04d.txt", n);
        std::ofstream(month / name) << "earlier\r\n";
    }
    std::vector<std::pair<qz::Synced, fs::path>> heard;
    f.process.synced = [&](qz::Synced what, const fs::path& path) { heard.emplace_back(what, path); };
    const fs::path a = KeepRawText(f.ctx, "first", 490, "20261215140533", 1);
    const fs::path b = KeepRawBytes(f.ctx, "second", 490, "20261215140533", 1);
    EXPECT_EQ(a, month / "0490-01-20261215140533_10001.txt");
    EXPECT_EQ(b, month / "0490-01-20261215140533_10002.txt");
    EXPECT_EQ(CaptureFixture::ReadText(a), "first\r\n");
    EXPECT_EQ(CaptureFixture::ReadText(b), "second\r\n");
    const std::vector<std::pair<qz::Synced, fs::path>> expected{
        {qz::Synced::File, a}, {qz::Synced::Folder, month}, {qz::Synced::File, b}, {qz::Synced::Folder, month}};
    EXPECT_EQ(heard, expected);
    // The earlier copies are as they were.
    EXPECT_EQ(CaptureFixture::ReadText(month / "0490-01-20261215140533_0001.txt"), "earlier\r\n");
    EXPECT_EQ(CaptureFixture::ReadText(month / "0490-01-20261215140533_10000.txt"), "earlier\r\n");
    // A number asked for beyond the taken ones is taken as asked.
    EXPECT_EQ(KeepRawText(f.ctx, "later", 490, "20261215140533", 10005).filename(),
              "0490-01-20261215140533_10005.txt");
}

TEST(RawSaves, ACopyThatCannotBeMadeIsSaid) {
    // A full Slog: the copy of a refused record is its only trace, so its loss is logged.
    CaptureFixture f;
    const fs::path month = f.base() / "Slog" / "202612";
    fs::create_directories(month);
    const fs::path block = f.base() / "c490_1.dat";
    std::ofstream(block) << "block";
    {
        qz::test::FailingWrites full(month);
        EXPECT_TRUE(KeepRawBytes(f.ctx, "45\x81\x20", 490, "20261215140533", 1).empty());
        EXPECT_TRUE(KeepRawText(f.ctx, "text", 490, "20261215140533", 1).empty());
        EXPECT_TRUE(KeepRawFile(f.ctx, block, 490, "20261215140533", "4", "dat").empty());
        // Nor does a receiver's "kept" line follow a copy that was not made.
        EXPECT_TRUE(KeepUntaken(f.ctx, "stray", "受信エラー：電文外の受信データを保存しました -- ").empty());
    }
    ASSERT_EQ(f.pane.size(), 4u);
    for (const std::string& line : f.pane)
        EXPECT_EQ(line, "受信データの控えを保存できませんでした(Slog) -- 0490--:2026-12-15 14:05:33");
    // A copy that is made says nothing.
    f.pane.clear();
    EXPECT_FALSE(KeepRawBytes(f.ctx, "later", 490, "20261215140533", 1).empty());
    EXPECT_TRUE(f.pane.empty());
}

TEST(FatalExit, ReportFailureGoesOnErrEndEndsTheProgram) {
    CaptureFixture f;
    f.ctx.curKanjyaId = "7";
    ReportFailure(f.ctx, "D");
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0], "処理エラー -- 【 D 】0490-7-:2026-12-15 14:05:33");
    EXPECT_FALSE(f.process.abnormalEnd);
    EXPECT_FALSE(f.process.stopFlag);

    bool ended = false;
    f.process.endProgram = [&] { ended = true; };
    EXPECT_THROW(ErrEnd(f.ctx, "E"), ProgramEnd);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(f.process.abnormalEnd);
    EXPECT_TRUE(f.process.stopFlag);
    const std::string log = CaptureFixture::ReadText(CaptureLogPath(f.ctx));
    EXPECT_NE(log.find("】プログラム異常終了 -- 【 E 】0490-7-:2026-12-15 14:05:33\r\n"), std::string::npos);
}

// Every regular file below `folder` that holds bytes, with its bytes.
std::map<fs::path, std::string> Held(const fs::path& folder) {
    std::map<fs::path, std::string> held;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string bytes;
        if (e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes) && !bytes.empty()) held[e.path()] = bytes;
    }
    return held;
}

// The data folder's disk fills in the middle of a write of each of a capture program's writers:
// every file stays as it was (a line cut short is taken back, a file being made leaves nothing
// under any name), a writer that returns its result says it failed, and once there is room again
// the next write is whole.
TEST(FullDisk, EveryWriterOfACaptureProgramLeavesItsFilesAsTheyWere) {
    const std::string longText(300, 'x');
    struct Case {
        const char* name;
        std::function<void(CaptureFixture&)> before;
        std::function<bool(CaptureFixture&)> write;  // false when the writer says it failed
        std::function<void(CaptureFixture&)> whole;  // checks the write made with room
    } cases[] = {
        {"capture log", [](CaptureFixture& f) { CaptureLogWrite(f.ctx, "0", "first"); },
         [&](CaptureFixture& f) {
             CaptureLogWrite(f.ctx, "0", longText);
             return false;
         },
         [&](CaptureFixture& f) {
             EXPECT_EQ(CaptureFixture::ReadText(CaptureLogPath(f.ctx)),
                       "【検査： 0490-0-2026-12-15 14:05:33】first\r\n【検査： 0490-0-2026-12-15 14:05:33】" + longText +
                           "\r\n");
         }},
        {"capture log moved aside",
         [](CaptureFixture& f) {
             f.process.logRotateBytes = 100;
             qz::WriteFileAtomic(CaptureLogPath(f.ctx), std::string(150, 'b'));
         },
         [&](CaptureFixture& f) {
             CaptureLogWrite(f.ctx, "0", longText);
             return false;
         },
         [&](CaptureFixture& f) {
             EXPECT_EQ(CaptureFixture::ReadText(f.base() / "Ostrel_APP_0490 2026-12-15.log"), std::string(150, 'b'));
             EXPECT_EQ(CaptureFixture::ReadText(CaptureLogPath(f.ctx)),
                       "【検査： 0490-0-2026-12-15 14:05:33】" + longText + "\r\n");
         }},
        {"raw-data text of one second",
         [](CaptureFixture& f) {
             f.ctx.settings.log = "1";
             DataSaveFileTxt(f.ctx, "受信", 490, "20261215140533", 1);
         },
         [&](CaptureFixture& f) { return !DataSaveFileTxt(f.ctx, longText, 490, "20261215140533", 1).empty(); },
         [&](CaptureFixture& f) {
             EXPECT_EQ(CaptureFixture::ReadText(f.base() / "Slog" / "202612" / "0490-01-20261215140533_0001.txt"),
                       "受信\r\n" + longText + "\r\n");
         }},
        {"kept raw copy", [](CaptureFixture&) {},
         [&](CaptureFixture& f) { return !KeepRawBytes(f.ctx, longText, 490, "20261215140533", 1).empty(); },
         [&](CaptureFixture& f) {
             // Under the next free name: the one the failed copy took is not tried again.
             const auto files = CaptureFixture::Files(f.base() / "Slog" / "202612");
             ASSERT_EQ(files.size(), 1u);
             EXPECT_EQ(CaptureFixture::ReadText(files[0]), longText + "\r\n");
         }},
        {"hand-over", [](CaptureFixture&) {},
         [&](CaptureFixture& f) {
             ResultFile file(f.ctx);
             file.AddLine(longText);
             return file.HandOver(EmptyRule::Skip).ok;
         },
         [&](CaptureFixture& f) {
             const auto files = CaptureFixture::Files(f.ctx.jyusinDataPath);
             ASSERT_EQ(files.size(), 1u);
             EXPECT_EQ(CaptureFixture::ReadText(files[0]), longText + "\r\n");
             EXPECT_TRUE(CaptureFixture::Files(f.ctx.jyusinWKPath).empty());
         }},
    };
    for (const Case& c : cases) {
        for (std::uintmax_t room : {0, 7, 120}) {
            CaptureFixture f;
            c.before(f);
            const auto held = Held(f.base());
            {
                qz::FullDiskForTests full(f.base(), room);
                EXPECT_FALSE(c.write(f)) << c.name << " " << room;
            }
            EXPECT_EQ(Held(f.base()), held) << c.name << " " << room;
            c.write(f);
            c.whole(f);
            if (::testing::Test::HasFailure()) FAIL() << c.name << " " << room;
        }
    }
}

} // namespace
} // namespace qz::capture
