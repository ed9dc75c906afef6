#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"

#include "main/database/PendingSends.h"
#include "main/send/DataSend.h"
#include "main/send/core/WriterRegistry.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/WriterCases.h"

using namespace qz::send;
using namespace qz::send::test;
using qz::AppendSeam;
using qz::AppendStep;

namespace {

const std::vector<WriterCase>& Cases() { return WriterCases(); }

std::string Logged(SendResultCode c, const char* writer)
{
    return "0|" + SendResultText(c) + " -- " + writer + " :2026-03-04 09:08:07";
}

// A record that `wc`'s writer sends to a file of fixed name: key File, or for a writer whose name is
// generated, the name that two sends of one second share.
struct FixedFileSend {
    SendFixture fx;
    std::filesystem::path out;
    std::filesystem::path fixed;
    std::string made;   // what a send makes of a missing file
    std::string added;  // what it adds to one that is there

    explicit FixedFileSend(const WriterCase& wc) : out(fx.EnableTarget(wc.section)), fixed(out / "fixed.txt")
    {
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.settings.Set(wc.section, "File", "fixed.txt");
        fx.AddPatient("123", "名", "ｶﾅ", "1");
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        // The second code is one that the writers of listed codes take.
        fx.AddItems("00000001", {{"C1", "A", "1"}, {"100156", "B", "2"}});
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }

    // Two sends, the first making the file and the second adding to it; false for a writer that
    // makes a new file each send, or one anew (no append). The file then holds `made` + `added`.
    bool Appends(const WriterCase& wc)
    {
        namespace fs = std::filesystem;
        if (Send() != 0) {
            ADD_FAILURE() << wc.writer << " " << fx.log.back();
            return false;
        }
        if (!wc.honoursFile) {
            if (fx.FilesIn(out).size() != 1) return false;
            fixed = fx.FilesIn(out)[0];
            const auto size = fs::file_size(fixed);
            if (Send() != 0 || fx.FilesIn(out).size() != 1 || fs::file_size(fixed) <= size) return false;
            fs::remove(fixed);
            EXPECT_EQ(Send(), 0) << wc.writer;
        }
        made = SendFixture::Bytes(fixed);
        EXPECT_FALSE(made.empty()) << wc.writer;
        EXPECT_EQ(Send(), 0) << wc.writer;
        const std::string both = SendFixture::Bytes(fixed);
        EXPECT_EQ(both.rfind(made, 0), 0u) << wc.writer << ": the first send's bytes stay as they were";
        added = both.substr(std::min(made.size(), both.size()));
        EXPECT_FALSE(added.empty()) << wc.writer;
        return !made.empty() && !added.empty();
    }
};

} // namespace

// Every writer of the folder gives the frame's codes, in the frame's order, each with its log line.
TEST(WriterFailures, FrameCodesOfEveryWriter)
{
    for (const auto& wc : Cases()) {
        SendFixture fx;
        fx.settings.Set(wc.section, "Output", "1");
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.AddPatient("123", "名", "ｶﾅ", "1");

        // No header: the writer itself answers 7 (the dispatcher stops earlier with 2).
        SendContext ctx{fx.env, "99999999", "0120", "123", "20260304", "1"};
        const WriterFn* fn = BuiltInWriters().Find(wc.writer);
        ASSERT_NE(fn, nullptr) << wc.writer;
        EXPECT_EQ((*fn)(ctx), 7) << wc.writer;
        EXPECT_EQ(fx.log.back(), Logged(7, wc.writer));

        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 8) << wc.writer;
        EXPECT_EQ(fx.log.back(), Logged(8, wc.writer));

        fx.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 10) << wc.writer;
        EXPECT_EQ(fx.log.back(), Logged(10, wc.writer));

        fx.settings.Set(wc.section, "Path", (fx.temp.root() / "missing").string());
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 17) << wc.writer;
        EXPECT_EQ(fx.log.back(), Logged(17, wc.writer));

        fx.settings.Set(wc.section, "Path", fx.Folder("out").string());
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0) << wc.writer << " " << fx.log.back();
        EXPECT_FALSE(fx.FilesIn(fx.temp.root() / "out").empty()) << wc.writer;
    }
}

// A file that cannot be written is reported (17 with a log line naming it), never taken as sent.
TEST(WriterFailures, UnwritableFileOfEveryWriter)
{
    for (const auto& wc : Cases()) {
        if (!wc.honoursFile) continue;
        SendFixture fx;
        auto out = fx.EnableTarget(wc.section);
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.settings.Set(wc.section, "File", "blocked");
        std::filesystem::create_directories(out / "blocked");
        fx.AddPatient("123", "名", "ｶﾅ", "1");
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        fx.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 17) << wc.writer;
        // What went wrong stands on its own line, then the code's line as the missing folder gives it.
        ASSERT_GE(fx.log.size(), 2u) << wc.writer;
        EXPECT_NE(fx.log[fx.log.size() - 2].find("blocked -- " + std::string(wc.writer) + " :"), std::string::npos)
            << wc.writer << " " << fx.log[fx.log.size() - 2];
        EXPECT_EQ(fx.log.back(), Logged(17, wc.writer));
        EXPECT_TRUE(fx.FilesIn(out).empty()) << wc.writer;
    }
}

// A file name longer than the file system takes is reported as what it is (16, a length), not as a
// missing folder, and nothing is written.
TEST(WriterFailures, OverLongFileNameOfEveryWriter)
{
    for (const auto& wc : Cases()) {
        if (!wc.honoursFile) continue;
        SendFixture fx;
        auto out = fx.EnableTarget(wc.section);
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.settings.Set(wc.section, "File", std::string(300, 'f'));
        fx.AddPatient("123", "名", "ｶﾅ", "1");
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        fx.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(fx.env, "00000001", "1"), code::DigitCountError) << wc.writer;
        EXPECT_EQ(fx.log.back().rfind("0|" + SendResultText(code::DigitCountError) + " ファイル名が長すぎます(300バイト) ", 0),
                  0u) << wc.writer << " " << fx.log.back();
        EXPECT_TRUE(fx.FilesIn(out).empty()) << wc.writer;
    }
}

TEST(WriterFailures, ToshibaFileNamedByATenThousandCharacterPatientId)
{
    SendFixture fx;
    auto out = fx.EnableTarget("TOSHIBA");
    const std::string id(10000, '7');
    fx.AddPatient(id, "名", "ｶﾅ", "1");
    fx.AddHeader("00000001", "0120", id, "20260304");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), code::DigitCountError);
    EXPECT_NE(fx.log.back().find("ファイル名が長すぎます(10011バイト) 7777"), std::string::npos) << fx.log.back();
    EXPECT_LT(fx.log.back().size(), 200u);
    EXPECT_TRUE(fx.FilesIn(out).empty());
}

// A line end in a stored patient ID or kana name (a patient import file, a typed entry)
// never reaches a file: every writer writes what it writes for the same texts without them, so no
// record splits in two and no fixed-width field moves.
TEST(WriterFailures, ControlCharactersOfIdAndNamesNeverReachTheFile)
{
    auto written = [](const WriterCase& wc, const std::string& id, const std::string& name, const std::string& kana) {
        SendFixture fx;
        auto out = fx.EnableTarget(wc.section);
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.AddPatient(id, name, kana, "1");
        fx.AddHeader("00000001", "0120", id, "20260304");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        fx.AddItems("00000001", {{"C1", "A", "1"}});
        const SendResultCode c = DataSend(fx.env, "00000001", "1");
        std::vector<std::string> files;
        for (const auto& file : fx.FilesIn(out)) files.push_back(SendFixture::Bytes(file));
        std::sort(files.begin(), files.end());
        return std::make_pair(c, files);
    };
    for (const auto& wc : Cases()) {
        const auto clean = written(wc, "123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ");
        const auto dirty = written(wc, "123\r\n", "山\r\n田", "ﾔﾏ\r\nﾀﾞ ﾀﾛｳ\n");
        // A writer that takes numbers only may refuse the ID as no number: then nothing is written.
        if (dirty.first == code::PatientIdNotNumeric && clean.first == code::Ok) {
            EXPECT_TRUE(dirty.second.empty()) << wc.writer;
            continue;
        }
        EXPECT_EQ(dirty.first, clean.first) << wc.writer;
        EXPECT_EQ(dirty.second, clean.second) << wc.writer;
    }
}

// The record system takes an output file of fixed name (key File, or a name that two sends of one
// second share) whenever it likes: it moves the file away (and
// reads it there) or another program puts a file of that name in place. Whatever moment it
// chooses, between two sends or inside one, it gets every line once: none comes back in a file
// made over what it took, and none goes with a file made over one that appeared.
TEST(WriterAppends, EveryWriterOfAFixedFileSurvivesTheFileBeingTaken)
{
    namespace fs = std::filesystem;
    int appending = 0;
    for (const auto& wc : Cases()) {
        FixedFileSend f(wc);
        SendFixture& fx = f.fx;
        const fs::path taken = fx.Folder("taken");
        auto send = [&] { return f.Send(); };
        // What a send makes of a missing file, and what it adds to one that is there.
        if (!f.Appends(wc)) continue;
        ++appending;
        const fs::path fixed = f.fixed;
        const std::string made = f.made, added = f.added, both = made + added;

        // Taken away between two sends: the next send makes the file anew with its own lines.
        fs::rename(fixed, taken / "1.txt");
        ASSERT_EQ(send(), 0) << wc.writer;
        EXPECT_EQ(SendFixture::Bytes(fixed), made) << wc.writer;
        EXPECT_EQ(SendFixture::Bytes(taken / "1.txt"), both) << wc.writer;

        // Taken away while the send is about to add its lines: they go with the file taken (to
        // be read there), and no file comes back with the lines taken.
        AppendSeam take = [&](AppendStep step) {
            if (step == AppendStep::Opened) fs::rename(fixed, taken / "2.txt");
        };
        fx.env.appendSeam = &take;
        ASSERT_EQ(send(), 0) << wc.writer;
        EXPECT_FALSE(fs::exists(fixed)) << wc.writer << ": the lines taken came back";
        EXPECT_EQ(SendFixture::Bytes(taken / "2.txt"), made + added) << wc.writer;

        // A file of the name appears while the send makes its file: it is added to, not replaced.
        AppendSeam appear = [&](AppendStep step) {
            if (step == AppendStep::Missing) qz::WriteFileAtomic(fixed, "OTHER\r\n");
        };
        fx.env.appendSeam = &appear;
        ASSERT_EQ(send(), 0) << wc.writer;
        EXPECT_EQ(SendFixture::Bytes(fixed), "OTHER\r\n" + made) << wc.writer;
        fx.env.appendSeam = nullptr;
    }
    EXPECT_GE(appending, 41);   // none of the appending writers left out unseen
}

// A pending send killed while its lines went into the file, the write cut short after their first
// half: the send made again at the next start adds only the rest, where the first half ends.
TEST(WriterAppends, AnAppendCutShortByAKillIsFinishedWithItsRest)
{
    namespace fs = std::filesystem;
    auto prepare = [](SendFixture& fx) {
        const fs::path out = fx.EnableTarget("WOLF");
        fx.settings.Set("WOLF", "File", "fixed.txt");
        fx.AddPatient("123", "名", "ｶﾅ", "1");
        fx.AddHeader("00000001", "0120", "123", "20260304");
        fx.AddItems("00000001", {{"C1", "A", "1"}, {"C2", "B", "2"}});
        return out / "fixed.txt";
    };
    SendFixture whole;
    const fs::path wholeFile = prepare(whole);
    ASSERT_EQ(DataSend(whole.env, "00000001", "1"), 0);
    const std::string lines = SendFixture::Bytes(wholeFile);
    ASSERT_GT(lines.size(), 10u);

    SendFixture fx;
    const fs::path file = prepare(fx);
    ASSERT_TRUE(qz::WriteFileAtomic(file, "EARLIER\r\n"));
    qz::db::CreatePendingSendsTable(fx.db);
    qz::db::MarkSendPending(fx.db, "00000001");
    ASSERT_TRUE(fx.SendStoppedAt("00000001", SendStep::Planned));
    ASSERT_TRUE(qz::AppendToFile(file, lines.substr(0, lines.size() / 2)));
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(SendFixture::Bytes(file), "EARLIER\r\n" + lines);
    EXPECT_TRUE(qz::db::PlannedSteps(fx.db, "00000001", "WOLFEdit").empty());
}

// The disk of a fixed-name output file fills while a send adds its lines, by hand or automatic
// (pending, its append planned): the send fails with the file named, the target is not taken as
// having the record, the file keeps what it held before (no half line for the next send to be
// joined to), and the send made once there is room again adds its lines whole. A file the send
// makes leaves nothing of itself.
TEST(WriterAppends, EveryWriterOfAFixedFileOnAFullDiskKeepsItWhole)
{
    namespace fs = std::filesystem;
    int appending = 0;
    for (const auto& wc : Cases()) {
        FixedFileSend f(wc);
        SendFixture& fx = f.fx;
        qz::db::CreatePendingSendsTable(fx.db);
        auto send = [&] { return f.Send(); };
        if (!f.Appends(wc)) continue;
        ++appending;
        const fs::path out = f.out, fixed = f.fixed;
        const std::string made = f.made, added = f.added;
        const std::string cantWrite = "ファイルを書込めません " + fixed.filename().string();

        for (bool pending : {false, true}) {
            const std::string before = SendFixture::Bytes(fixed);
            if (pending) qz::db::MarkSendPending(fx.db, "00000001");
            {
                qz::FullDiskForTests full(out, added.size() / 2);
                EXPECT_EQ(send(), code::NoFolder) << wc.writer << " " << pending;
            }
            ASSERT_GE(fx.log.size(), 2u) << wc.writer;
            EXPECT_NE(fx.log[fx.log.size() - 2].find(cantWrite), std::string::npos)
                << wc.writer << " " << fx.log[fx.log.size() - 2];
            EXPECT_FALSE(qz::db::TargetDelivered(fx.db, "00000001", wc.writer)) << wc.writer << " " << pending;
            EXPECT_EQ(SendFixture::Bytes(fixed), before) << wc.writer << " " << pending;
            EXPECT_EQ(fx.FilesIn(out).size(), 1u) << wc.writer << " " << pending;
            ASSERT_EQ(send(), 0) << wc.writer << " " << pending << " " << fx.log.back();
            EXPECT_EQ(SendFixture::Bytes(fixed), before + added) << wc.writer << " " << pending;
            if (pending) qz::db::ClearSendPending(fx.db, "00000001", true);
        }

        // The disk full while the send makes the file: none is left, under its name or another.
        fs::remove(fixed);
        {
            qz::FullDiskForTests full(out, made.size() / 2);
            EXPECT_EQ(send(), code::NoFolder) << wc.writer;
        }
        EXPECT_TRUE(fs::is_empty(out)) << wc.writer;
        ASSERT_EQ(send(), 0) << wc.writer;
        EXPECT_EQ(SendFixture::Bytes(fixed), made) << wc.writer;
    }
    EXPECT_GE(appending, 41);   // none of the appending writers left out unseen
}
