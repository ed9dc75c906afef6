// An automatic send killed at any of its steps and made again by the next start: every output
// target holds the record once, and none lost it.
#include "main/mainwindow/ResultImport.h"

#include "base/foundation/Sqlite.h"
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

// A record whose automatic send failed at one target (WOLF's file blocked) and went to the other
// (TOSHIBA) is sent again by hand once the obstacle is gone: WOLF gets it, TOSHIBA does not get it
// a second time. A record that every target took is sent again by hand as any send is, to every
// target (after the re-send question); when that send fails at WOLF, the next send by hand again
// goes to WOLF only.
TEST(HandSend, ASendThatFailedAtATargetIsMadeAgainToThatTargetOnly)
{
    SendFixture fx;
    const fs::path wolf = fx.EnableTarget("WOLF");
    const fs::path toshiba = fx.EnableTarget("TOSHIBA");
    fx.settings.Set("WOLF", "File", "WOLF.txt");
    fx.settings.Set("TOSHIBA", "File", "TOSHIBA.txt");
    fx.env.sleep = [](std::chrono::milliseconds) {};
    fx.AddPatient("800001", "名", "ｶﾅ", "1");
    fx.AddHeader("00000001", "0120", "800001", "20261216", "20");
    fx.AddItems("00000001", {{"C1", "WBC", "5.2"}, {"C2", "RBC", "4.5"}});
    qz::db::CreatePendingSendsTable(fx.db);
    qz::db::MarkSendPending(fx.db, "00000001");
    auto status = [&] {
        qz::sql::Statement st(fx.db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = '00000001'");
        return st.step() ? st.text(0) : "";
    };
    auto block = [&] { fs::create_directories(wolf / "WOLF.txt"); };
    auto unblock = [&] { fs::remove(wolf / "WOLF.txt"); };
    // The main window's send button: the send in mode "2", then the status it stores.
    auto byHand = [&] {
        const SendResultCode code = DataSend(fx.env, "00000001", "2");
        qz::db::KensaStatusSet(fx.db, "00000001", code == 0 ? "30" : "35", code);
        return code;
    };

    // The automatic send, made by the import.
    block();
    qz::mainwindow::ImportHooks hooks;
    hooks.send = [&](const std::string& key) { return DataSend(fx.env, key, "1"); };
    qz::mainwindow::ResultImporter importer(fx.db, hooks);
    qz::mainwindow::ImportConfig config;
    config.handOver = fx.Folder("QZ_CommOut");
    config.asideFolder = fx.Folder("QZ_CommOutNG");
    importer.Run(config);
    ASSERT_EQ(status(), "35");
    EXPECT_TRUE(qz::db::PendingSends(fx.db).empty());
    const std::string toshibaOnce = SendFixture::Bytes(toshiba / "TOSHIBA.txt");
    ASSERT_FALSE(toshibaOnce.empty());

    unblock();
    EXPECT_EQ(byHand(), 0);
    EXPECT_EQ(status(), "30");
    EXPECT_EQ(SendFixture::Bytes(toshiba / "TOSHIBA.txt"), toshibaOnce);
    const std::string wolfOnce = SendFixture::Bytes(wolf / "WOLF.txt");
    ASSERT_FALSE(wolfOnce.empty());

    fx.settings.Set("User", "ReSend", "1");
    ResendAnswer yes(true);
    fx.env.prompt = &yes;
    EXPECT_EQ(byHand(), 0);
    EXPECT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(SendFixture::Bytes(toshiba / "TOSHIBA.txt"), toshibaOnce + toshibaOnce);
    EXPECT_EQ(SendFixture::Bytes(wolf / "WOLF.txt"), wolfOnce + wolfOnce);

    const std::string wolfTwice = SendFixture::Bytes(wolf / "WOLF.txt");
    fs::rename(wolf / "WOLF.txt", wolf / "taken.txt");
    block();
    EXPECT_EQ(byHand(), code::NoFolder);
    EXPECT_EQ(SendFixture::Bytes(toshiba / "TOSHIBA.txt"), toshibaOnce + toshibaOnce + toshibaOnce);
    unblock();
    EXPECT_EQ(byHand(), 0);
    EXPECT_EQ(yes.asked.size(), 2u);  // a record not sent to every target is sent without the question
    EXPECT_EQ(SendFixture::Bytes(toshiba / "TOSHIBA.txt"), toshibaOnce + toshibaOnce + toshibaOnce);
    EXPECT_EQ(SendFixture::Bytes(wolf / "WOLF.txt"), wolfOnce);
    EXPECT_EQ(SendFixture::Bytes(wolf / "taken.txt"), wolfTwice);

    // Stored as sent while TOSHIBA alone took it last (the DYNA text send by itself stores "30"):
    // a record stored as sent goes to every target.
    fs::rename(wolf / "WOLF.txt", wolf / "taken2.txt");
    block();
    EXPECT_EQ(byHand(), code::NoFolder);
    unblock();
    qz::db::KensaStatusSet(fx.db, "00000001", "30", 0);
    EXPECT_EQ(byHand(), 0);
    EXPECT_EQ(yes.asked.size(), 4u);
    EXPECT_EQ(SendFixture::Bytes(toshiba / "TOSHIBA.txt"),
              toshibaOnce + toshibaOnce + toshibaOnce + toshibaOnce + toshibaOnce);
}
