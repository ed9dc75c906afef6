// An automatic send killed at any of its steps and made again by the next start: every output
// target holds the record once, and none lost it.
#include "main/mainwindow/ResultImport.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/database/KensaEdit.h"
#include "main/database/PendingSends.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"
#include "tests/main/send/WriterCases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using namespace qz::send;
using namespace qz::send::test;

namespace {

// From here on this (single-threaded) process is killed at its next rename: between the bytes of a
// file made whole under a temporary name and that name's being given.
void KillAtTheNextRename()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef SYS_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 2, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 2, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(3);
}

// What each target folder holds: the length of each file in it, and the name of any temporary
// file left behind. The names of the files and the times in them are those of the send that made
// them, and a send finished after a restart is made at a later time than one made whole.
using Outputs = std::vector<std::multiset<std::string>>;

struct Restartable {
    SendFixture fx;
    std::vector<fs::path> folders;
    fs::path handOver = fx.Folder("QZ_CommOut");
    fs::path dbPath = fx.db.path();

    Restartable(const WriterCase& wc, const std::vector<std::pair<const char*, const char*>>& user,
                const char* pathKey, const char* kiki = "0120", const char* picture = nullptr)
    {
        // A folder of section User (a work folder) below the data folder, compared with the rest.
        for (const auto& [k, v] : user) {
            folders.push_back(fx.Folder(v));
            fx.settings.Set("User", k, folders.back().string());
        }
        // An image instrument's record names a picture that the capture side left in the first of
        // those folders; the web server's check is off.
        if (picture) {
            std::ofstream(folders.front() / picture, std::ios::binary) << std::string(3000, 'J');
            fx.settings.Set("User", "ApacheCheck", "1");
        }
        // The writer between two others of the send's targets, which come before and after it.
        for (const char* section : {"WOLF", "DSKARTE", "TOSHIBA"})
            if (folders.size() < 2 + user.size() && std::string(section) != wc.section) folders.push_back(fx.EnableTarget(section));
        folders.push_back(fx.EnableTarget(wc.section, pathKey));
        for (const auto& [k, v] : wc.extra) fx.settings.Set(wc.section, k, v);
        fx.env.sleep = [](std::chrono::milliseconds) {};
        fx.AddPatient("123", "名", "ｶﾅ", "1");
        fx.AddHeader("00000001", kiki, "123", "20260304", "20");
        fx.SetHeader("00000001", "KOMOKU04", "ORD1");
        if (picture) fx.AddItems("00000001", {{"C1", "A", picture}});
        else fx.AddItems("00000001", {{"C1", "A", "1"}, {"100156", "B", "2"}});
        // Stored by the import for its automatic send, which the program did not make yet.
        qz::db::CreatePendingSendsTable(fx.db);
        qz::db::MarkSendPending(fx.db, "00000001");
    }

    // A start of the program: it sends what waits for its send. A restart comes later than the
    // first start.
    void Start(std::chrono::minutes later = std::chrono::minutes(0))
    {
        fx.env.clock = [later] { return FixedTime() + later; };
        qz::mainwindow::ImportHooks hooks;
        hooks.send = [this](const std::string& key) { return DataSend(fx.env, key, "1"); };
        qz::mainwindow::ResultImporter importer(fx.db, hooks);
        qz::mainwindow::ImportConfig config;
        config.handOver = handOver;
        config.asideFolder = fx.Folder("QZ_CommOutNG");
        importer.Run(config);
    }

    // The database as a start opens it (a test database need not survive a power cut).
    void Open()
    {
        fx.db = qz::sql::Database(dbPath);
        fx.db.exec("PRAGMA synchronous=OFF");
    }

    // A start killed at the `stop`th step of the send (of `writer`'s steps only, when it is
    // given), or with `atNextRename` at the first rename after it; false when it was not killed
    // (the send has fewer steps, or no rename came after the step: it then ran whole).
    bool StartKilledAt(int stop, const std::string& writer, bool atNextRename = false)
    {
        fx.db.close();
        const pid_t pid = fork();
        if (pid == 0) {
            Open();
            int steps = 0;
            const SendStepSeam seam = [&](SendStep, std::string_view of) {
                if ((writer.empty() || of == writer) && ++steps == stop) {
                    if (!atNextRename) std::raise(SIGKILL);
                    KillAtTheNextRename();
                }
            };
            fx.env.stepSeam = &seam;
            Start();
            ::_exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Open();
        return WIFSIGNALED(status) && WTERMSIG(status) == (atNextRename ? SIGSYS : SIGKILL);
    }

    Outputs Files() const
    {
        Outputs out;
        for (const fs::path& folder : folders) {
            out.emplace_back();
            for (const auto& e : fs::recursive_directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                out.back().insert(name.front() == '.' ? name : std::to_string(fs::file_size(e.path())));
            }
        }
        return out;
    }

    std::string Status()
    {
        qz::sql::Statement st(fx.db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000001'");
        return st.step() ? st.text(0) : "";
    }
};

struct RestartCase {
    WriterCase wc;
    std::vector<std::pair<const char*, const char*>> user;   // settings of section User it needs
    const char* pathKey = "Path";                             // the key of its output folder
    const char* kiki = "0120";                                // the record's instrument
    const char* picture = nullptr;                            // the file an image record names
};

std::vector<RestartCase> RestartCases()
{
    std::vector<RestartCase> cases;
    for (const WriterCase& wc : WriterCases()) cases.push_back({wc, {}});
    // The linked product's link file, named by the time and a counter, before every other target.
    cases.push_back({{"QZ_BASEEDIT", "QZ_Base", {}}, {}, "PathLabo"});
    // An image instrument's picture, copied into the product's picture folder (its only target).
    cases.push_back({{"QZ_BASEEDIT2675", "QZ_Base", {}}, {{"JyusinDataPath2", "pictures"}}, "PathGazou", "2695",
                     "0001-R.jpg"});
    // All of a patient's records of the day in one message.
    cases.push_back({{"QUALISEdit2", "QUALIS", {{"OutMode", "1"}}}, {}});
    // The records go through a work folder, then (through a temporary name) to the output folder.
    for (const char* filePt : {"0", "1", "2", "3", "4"})
        cases.push_back({{"FujitsuEdit", "FUJITSU", {{"FilePT", filePt}}}, {{"KarteWKPath", "work"}}});
    return cases;
}

} // namespace

// The send is stopped at each of its steps in turn: after a target's file step is planned, after
// it is made, and after the target is marked as delivered. The next start finishes it, and every
// target holds what a send made without a kill gives it, once; no temporary file stays behind.
// The first writer's send is stopped at the steps of all three targets, every other writer's at
// its own (the targets around it are the same each time). Each is stopped once more at the first
// rename after each step.
TEST(SendRestart, EveryWriterGivesEachTargetTheRecordOnceAcrossAKillAtEveryStep)
{
    int writers = 0;
    for (const RestartCase& rc : RestartCases()) {
        const std::string only = writers == 0 ? std::string() : std::string(rc.wc.writer);
        Restartable whole(rc.wc, rc.user, rc.pathKey, rc.kiki, rc.picture);
        whole.Start();
        ASSERT_EQ(whole.Status(), "30") << rc.wc.writer << " " << (whole.fx.log.empty() ? "" : whole.fx.log.back());
        const Outputs expected = whole.Files();
        ASSERT_EQ(expected.size() >= 3, true) << rc.wc.writer;

        int stop = 1;
        for (;; ++stop) {
            Restartable r(rc.wc, rc.user, rc.pathKey, rc.kiki, rc.picture);
            if (!r.StartKilledAt(stop, only)) break;
            r.Start(std::chrono::minutes(10));
            EXPECT_EQ(r.Files(), expected) << rc.wc.writer << " killed at step " << stop;
            EXPECT_EQ(r.Status(), "30") << rc.wc.writer << " killed at step " << stop;
            EXPECT_TRUE(qz::db::PendingSends(r.fx.db).empty()) << rc.wc.writer;
            qz::sql::Statement planned(r.fx.db, "SELECT COUNT(*) FROM T_SENDPLANNED");
            ASSERT_TRUE(planned.step());
            EXPECT_EQ(planned.int64(0), 0) << rc.wc.writer;
        }
        // Each target stopped at planned at least one step, made it and was marked.
        EXPECT_GT(stop, only.empty() ? 9 : 3) << rc.wc.writer;
        // Killed instead at the first rename after each of those steps: a file made new is
        // stopped between its bytes and its name, and the next start leaves no copy of them
        // under a temporary name.
        for (int at = 1; at < stop; ++at) {
            Restartable r(rc.wc, rc.user, rc.pathKey, rc.kiki, rc.picture);
            const bool killed = r.StartKilledAt(at, only, true);
            r.Start(std::chrono::minutes(10));
            EXPECT_EQ(r.Files(), expected) << rc.wc.writer << " killed at the rename after step " << at
                                           << (killed ? "" : " (none came)");
            EXPECT_EQ(r.Status(), "30") << rc.wc.writer << " killed at the rename after step " << at;
        }
        ++writers;
    }
    EXPECT_GE(writers, 53);
}

namespace {

// Two output targets, WOLF and TOSHIBA; WOLF's file can be blocked by a folder of its name, so that
// a send fails there and goes to TOSHIBA.
struct TwoTargets {
    SendFixture fx;
    const fs::path wolf = fx.EnableTarget("WOLF");
    const fs::path toshiba = fx.EnableTarget("TOSHIBA");
    qz::mainwindow::ImportConfig config;

    TwoTargets()
    {
        fx.settings.Set("WOLF", "File", "WOLF.txt");
        fx.settings.Set("TOSHIBA", "File", "TOSHIBA.txt");
        fx.env.sleep = [](std::chrono::milliseconds) {};
        fx.AddPatient("800001", "名", "ｶﾅ", "1");
        qz::db::CreatePendingSendsTable(fx.db);
        config.handOver = fx.Folder("QZ_CommOut");
        config.asideFolder = fx.Folder("QZ_CommOutNG");
        config.dataFolder = fx.Folder("app");
    }
    // A record of two items stored by the import for its automatic send, not made yet.
    void StoredForItsSend()
    {
        fx.AddHeader("00000001", "0120", "800001", "20261216", "20");
        fx.AddItems("00000001", {{"C1", "WBC", "5.2"}, {"C2", "RBC", "4.5"}});
        qz::db::MarkSendPending(fx.db, "00000001");
    }
    std::string Status()
    {
        qz::sql::Statement st(fx.db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000001'");
        return st.step() ? st.text(0) : "";
    }
    void Block() { fs::create_directories(wolf / "WOLF.txt"); }
    void Unblock() { fs::remove(wolf / "WOLF.txt"); }
    std::string Wolf() const { return SendFixture::Bytes(wolf / "WOLF.txt"); }
    std::string Toshiba() const { return SendFixture::Bytes(toshiba / "TOSHIBA.txt"); }
    // The main window's send button: the send in mode "2", then the status it stores.
    SendResultCode ByHand()
    {
        const SendResultCode code = DataSend(fx.env, "00000001", "2");
        qz::db::KensaStatusSet(fx.db, "00000001", code == 0 ? "30" : "35", code);
        return code;
    }
    // A tick of the import: it stores the result files of the hand-over folder and makes the
    // automatic sends of what waits for its send.
    void Import()
    {
        qz::mainwindow::ImportHooks hooks;
        hooks.send = [&](const std::string& key) { return DataSend(fx.env, key, "1"); };
        qz::mainwindow::ResultImporter importer(fx.db, hooks);
        importer.Run(config);
    }
};

// How often `part` stands in `text`.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

} // namespace

// A record whose automatic send failed at one target (WOLF's file blocked) and went to the other
// (TOSHIBA) is sent again by hand once the obstacle is gone: WOLF gets it, TOSHIBA does not get it
// a second time. A record that every target took is sent again by hand as any send is, to every
// target (after the re-send question); when that send fails at WOLF, the next send by hand again
// goes to WOLF only.
TEST(HandSend, ASendThatFailedAtATargetIsMadeAgainToThatTargetOnly)
{
    TwoTargets t;
    SendFixture& fx = t.fx;
    const fs::path& wolf = t.wolf;
    t.StoredForItsSend();

    // The automatic send, made by the import.
    t.Block();
    t.Import();
    ASSERT_EQ(t.Status(), "35");
    EXPECT_TRUE(qz::db::PendingSends(fx.db).empty());
    const std::string toshibaOnce = t.Toshiba();
    ASSERT_FALSE(toshibaOnce.empty());

    t.Unblock();
    EXPECT_EQ(t.ByHand(), 0);
    EXPECT_EQ(t.Status(), "30");
    EXPECT_EQ(t.Toshiba(), toshibaOnce);
    const std::string wolfOnce = t.Wolf();
    ASSERT_FALSE(wolfOnce.empty());

    fx.settings.Set("User", "ReSend", "1");
    ResendAnswer yes(true);
    fx.env.prompt = &yes;
    EXPECT_EQ(t.ByHand(), 0);
    EXPECT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(t.Toshiba(), toshibaOnce + toshibaOnce);
    EXPECT_EQ(t.Wolf(), wolfOnce + wolfOnce);

    const std::string wolfTwice = t.Wolf();
    fs::rename(wolf / "WOLF.txt", wolf / "taken.txt");
    t.Block();
    EXPECT_EQ(t.ByHand(), code::NoFolder);
    EXPECT_EQ(t.Toshiba(), toshibaOnce + toshibaOnce + toshibaOnce);
    t.Unblock();
    EXPECT_EQ(t.ByHand(), 0);
    EXPECT_EQ(yes.asked.size(), 2u);  // a record not sent to every target is sent without the question
    EXPECT_EQ(t.Toshiba(), toshibaOnce + toshibaOnce + toshibaOnce);
    EXPECT_EQ(t.Wolf(), wolfOnce);
    EXPECT_EQ(SendFixture::Bytes(wolf / "taken.txt"), wolfTwice);

    // Stored as sent while TOSHIBA alone took it last (the DYNA text send by itself stores "30"):
    // a record stored as sent goes to every target.
    fs::rename(wolf / "WOLF.txt", wolf / "taken2.txt");
    t.Block();
    EXPECT_EQ(t.ByHand(), code::NoFolder);
    t.Unblock();
    qz::db::KensaStatusSet(fx.db, "00000001", "30", 0);
    EXPECT_EQ(t.ByHand(), 0);
    EXPECT_EQ(yes.asked.size(), 4u);
    EXPECT_EQ(t.Toshiba(), toshibaOnce + toshibaOnce + toshibaOnce + toshibaOnce + toshibaOnce);
}


// A record whose send failed at WOLF and went to TOSHIBA, corrected by the staff before it is sent
// again by hand: both targets get the corrected record, once. An edit that leaves its values as
// they were keeps what the targets took: WOLF alone gets it.
TEST(HandSend, ARecordCorrectedAfterASendThatFailedAtATargetGoesToEveryTarget)
{
    using Edit = std::function<void(qz::sql::Database&)>;
    const struct {
        const char* what;
        Edit edit;
        const char* now;   // what the record holds after the edit; empty: its values stay
        const char* gone;  // what it held before
    } cases[] = {
        {"an item's value (result detail)", [](auto& db) { qz::db::KensaDtSet(db, "00000001", "C1", "6.1"); }, "6.1",
         "5.2"},
        {"a value replaced over the records",
         [](auto& db) { qz::db::KensaDtReplace(db, "00000001", "C1", "5.2", "6.1"); }, "6.1", "5.2"},
        {"the same value typed again", [](auto& db) { qz::db::KensaDtSet(db, "00000001", "C1", "5.2"); }, "", ""},
        {"the count of the day as it was, and the status",
         [](auto& db) {
             qz::db::Komoku08Set(db, "00000001", "");
             qz::db::KensaStatusSet(db, "00000001", "35", code::NoFolder);
         },
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoTargets t;
        t.StoredForItsSend();
        t.Block();
        t.Import();
        ASSERT_EQ(t.Status(), "35");
        const std::string toshibaOnce = t.Toshiba();
        ASSERT_EQ(Count(toshibaOnce, "5.2"), 1);

        c.edit(t.fx.db);
        t.Unblock();
        EXPECT_EQ(t.ByHand(), 0);
        EXPECT_EQ(t.Status(), "30");
        const std::string toshiba = t.Toshiba();
        ASSERT_EQ(toshiba.substr(0, toshibaOnce.size()), toshibaOnce);
        const std::string toshibaNow = toshiba.substr(toshibaOnce.size());
        const std::string wolf = t.Wolf();
        if (*c.now) {
            EXPECT_EQ(Count(toshibaNow, c.now), 1);
            EXPECT_EQ(Count(toshibaNow, c.gone), 0);
            EXPECT_EQ(Count(toshibaNow, "4.5"), 1);
            EXPECT_EQ(Count(wolf, c.now), 1);
            EXPECT_EQ(Count(wolf, c.gone), 0);
        } else {
            EXPECT_EQ(toshibaNow, "");
            EXPECT_EQ(Count(wolf, "5.2"), 1);
        }
        EXPECT_EQ(Count(wolf, "4.5"), 1);
    }
}

// An automatic send cut short once WOLF's lines were planned, and the record corrected before the
// send is made again: WOLF gets the corrected lines, not the ones planned from the old values.
TEST(SendRestart, ARecordCorrectedBeforeItsCutShortSendIsMadeAgainGoesWithItsNewValues)
{
    SendFixture fx;
    const fs::path wolf = fx.EnableTarget("WOLF");
    fx.settings.Set("WOLF", "File", "WOLF.txt");
    fx.AddPatient("800001", "名", "ｶﾅ", "1");
    fx.AddHeader("00000001", "0120", "800001", "20261216", "20");
    fx.AddItems("00000001", {{"C1", "WBC", "5.2"}, {"C2", "RBC", "4.5"}});
    qz::db::CreatePendingSendsTable(fx.db);
    qz::db::MarkSendPending(fx.db, "00000001");
    ASSERT_TRUE(fx.SendStoppedAt("00000001", SendStep::Planned));
    ASSERT_FALSE(qz::db::PlannedSteps(fx.db, "00000001", "WOLFEdit").empty());

    qz::db::KensaDtSet(fx.db, "00000001", "C1", "6.1");
    EXPECT_TRUE(qz::db::SendPending(fx.db, "00000001"));
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    const std::string bytes = SendFixture::Bytes(wolf / "WOLF.txt");
    EXPECT_EQ(Count(bytes, "6.1"), 1);
    EXPECT_EQ(Count(bytes, "5.2"), 0);
    EXPECT_EQ(Count(bytes, "4.5"), 1);
}

// The instrument's result for a record whose send failed at WOLF comes again and is stored under the
// record's key: with other values the import's send gives both targets the new values, once. The
// same text again is no resend to the import (equal bytes are no proof of one: a control measured
// twice is byte-equal): it is stored again, and WOLF, which never had it, gets it.
TEST(HandSend, AResultStoredAgainAfterASendThatFailedAtATargetGoesToEveryTargetWhenItsValuesChanged)
{
    const struct {
        const char* what;
        const char* value;
    } cases[] = {{"other values", "6.1"}, {"the same values", "5.2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoTargets t;
        t.config.slotTable[1] = {"0120", "1", "0", "0", "0"};  // linked: the record of patient, day and instrument
        t.config.atOnce = true;
        auto drop = [&](const char* stamp, const std::string& value) {
            const std::string head = "20261216,101500,,800001,0120,CBC,000001,";
            const std::string lines = head + "C1,WBC,,,,," + value + ",,HVM\r\n" + head + "C2,RBC,,,,,4.5,,HVM\r\n";
            ASSERT_TRUE(qz::WriteFileAtomic(t.config.handOver / ("0120-1-" + std::string(stamp) + "~QZB.csv"),
                                            qz::ToCp932(lines)));
        };
        drop("2026121610150000001", "5.2");
        t.Block();
        t.Import();
        ASSERT_EQ(t.Status(), "35");
        const std::string toshibaOnce = t.Toshiba();
        ASSERT_EQ(Count(toshibaOnce, "5.2"), 1);

        t.Unblock();
        drop("2026121610200000001", c.value);
        t.Import();
        EXPECT_TRUE(fs::is_empty(t.config.handOver));
        EXPECT_EQ(t.Status(), "30");
        const std::string toshiba = t.Toshiba();
        ASSERT_EQ(toshiba.substr(0, toshibaOnce.size()), toshibaOnce);
        const std::string toshibaNow = toshiba.substr(toshibaOnce.size());
        const std::string wolf = t.Wolf();
        EXPECT_EQ(Count(wolf, c.value), 1);
        EXPECT_EQ(Count(wolf, "4.5"), 1);
        if (std::string(c.value) == "5.2") {
            // The record as TOSHIBA has it already: its mark stays, and it gets nothing twice.
            EXPECT_EQ(toshibaNow, "");
            continue;
        }
        EXPECT_EQ(Count(toshibaNow, c.value), 1);
        EXPECT_EQ(Count(toshibaNow, "5.2"), 0);
        EXPECT_EQ(Count(toshibaNow, "4.5"), 1);
        EXPECT_EQ(Count(wolf, "5.2"), 0);
    }
}
