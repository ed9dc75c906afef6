/*
 * Checks how fetched laboratory values reach the record's controls and how the request for them is
 * sent. JdomeLaboApply is tested on plain JdomeControls; LaboCgiPath builds the request path,
 * LaboCgiCall sends it and maps the result to an outcome, and LaboCgiWorker does the same on a
 * thread of its own. Local servers that answer or stay silent, and a port without a server,
 * produce the outcomes.
 */
#include "main/jdome/JdomeLabo.h"

#include "main/send/link/LocalPages.h"
#include "tests/main/send/LocalHttpServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace qz::jdome {
namespace {

using namespace std::chrono_literals;
using qz::healthcheck::LaboFill;
using qz::send::test::LocalHttpServer;

TEST(JdomeLabo, FillsOnlyEmptyBoxesAndAnUnansweredProteinGroup)
{
    struct Case {
        const char* name;
        std::vector<LaboFill> fills;
        std::string a1cBefore;
        int proteinBefore;
        std::string a1cAfter;
        int proteinAfter;
        // True once a fill meets an empty target, even if nothing gets chosen: "+++++" finds the
        // protein group empty and names no member, so the choice stays 0 and the result is still
        // true.
        bool updated;
    };
    const Case cases[] = {
        {"protein into an empty group", {{"尿淡泊", "（2+）"}}, "", 0, "", 4, true},
        {"protein group already answered", {{"尿淡泊", "（2+）"}}, "", 1, "", 1, false},
        {"protein value naming no member", {{"尿淡泊", "+++++"}}, "", 0, "", 0, true},
        {"empty box filled", {{"HbA1c(NGSP値)", "6.5"}}, "", 0, "6.5", 0, true},
        {"box with text kept", {{"HbA1c(NGSP値)", "6.5"}}, "7.0", 0, "7.0", 0, false},
        {"name the window does not know", {{"HbA1c", "6.5"}, {"尿蛋白", "+"}}, "", 0, "", 0, false},
        {"first value of a box wins", {{"HbA1c(NGSP値)", "6.5"}, {"HbA1c(NGSP値)", "8.1"}}, "", 0, "6.5", 0, true},
        {"nothing fetched", {}, "", 0, "", 0, false},
    };
    for (const Case& k : cases) {
        JdomeControls c;
        c.setText("TxtA1c", k.a1cBefore);
        c.choose("OpNyou", k.proteinBefore);
        // No fill names this box, so its text must come through every case unchanged.
        c.setText("TxtCm", "170");
        EXPECT_EQ(JdomeLaboApply(c, k.fills), k.updated) << k.name;
        EXPECT_EQ(c.text("TxtA1c"), k.a1cAfter) << k.name;
        EXPECT_EQ(c.choice("OpNyou"), k.proteinAfter) << k.name;
        EXPECT_EQ(c.text("TxtCm"), "170") << k.name;
    }
    // Every target is a text box or the protein group of the record.
    for (const JdomeLaboTarget& t : JdomeLaboTargets()) {
        const auto boxes = JdomeTextBoxes();
        EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), t.control) != boxes.end() || t.control == "OpNyou")
            << t.control;
    }
    EXPECT_EQ(JdomeLaboTargets().size(), 14u);
}

TEST(JdomeLabo, RequestPathEncodesItsPartsAndRefusesIdsThatAreNoNumber)
{
    EXPECT_EQ(LaboCgiPath("123", "2024/01/05"), "/~qzn/labo.cgi?labo_inp=123=2024/01/05=auto_close");
    // Leading zeros of the id are kept, and an empty date leaves its place empty between two
    // equals signs.
    EXPECT_EQ(LaboCgiPath("000123", ""), "/~qzn/labo.cgi?labo_inp=000123==auto_close");
    // The equals sign separates the parts, so one inside the date must become %3D or the request
    // would gain a part. The slash stays as it is.
    EXPECT_EQ(LaboCgiPath("7", "20&4/0=/ 5"), "/~qzn/labo.cgi?labo_inp=7=20%264/0%3D/%205=auto_close");
    for (const char* id : {"", "12&x=1", "12=3", " 123", "１２３", "-1", "1.5"})
        EXPECT_FALSE(LaboCgiPath(id, "2024/01/05")) << id;
}

TEST(JdomeLabo, CallAgainstAnsweringSlowAndAbsentServers)
{
    {
        LocalHttpServer server(LocalHttpServer::Mode::Answer);
        qz::send::HttpLocalPages pages(server.base(), 5000ms);
        EXPECT_EQ(LaboCgiCall(pages, "123", "2024/01/05"), LaboCgiOutcome::Answered);
        EXPECT_EQ(LaboCgiCall(pages, "12&x", "2024/01/05"), LaboCgiOutcome::Refused);
        // The server saw one request: the refused id was stopped before anything was sent.
        EXPECT_EQ(server.targets(), (std::vector<std::string>{"/~qzn/labo.cgi?labo_inp=123=2024/01/05=auto_close"}));
    }
    {
        LocalHttpServer server(LocalHttpServer::Mode::Silent);
        qz::send::HttpLocalPages pages(server.base(), 300ms);
        EXPECT_EQ(LaboCgiCall(pages, "123", ""), LaboCgiOutcome::TimedOut);
    }
    qz::send::HttpLocalPages none("http://127.0.0.1:" + std::to_string(qz::send::test::UnusedPort()), 2000ms);
    EXPECT_EQ(LaboCgiCall(none, "123", ""), LaboCgiOutcome::Unreachable);
}

TEST(JdomeLabo, WorkerSendsOffTheCallersThreadAndReportsEachOutcome)
{
    LocalHttpServer answering(LocalHttpServer::Mode::Answer);
    LocalHttpServer silent(LocalHttpServer::Mode::Silent);
    // The callback adds outcomes on the worker's thread while the test thread polls their number,
    // so both sides take this lock.
    std::mutex m;
    std::vector<LaboCgiOutcome> outcomes;
    std::atomic<bool> offThread{true};
    const auto caller = std::this_thread::get_id();
    {
        LaboCgiWorker worker(300ms, [&](LaboCgiOutcome o) {
            if (std::this_thread::get_id() == caller) offThread = false;
            std::lock_guard lock(m);
            outcomes.push_back(o);
        });
        // The request that times out is posted first and is still expected first in the outcomes:
        // requests are handled one after another, in the order of posting.
        worker.post(silent.base(), "5", "2024/01/05");
        worker.post(answering.base(), "123", "2024/01/05");
        worker.post(answering.base(), "abc", "");
        ASSERT_TRUE(qz::test::WaitFor([&] {
            std::lock_guard lock(m);
            return outcomes.size() == 3;
        }));
    }
    // The worker has ended with its block, so the outcomes can be read without the lock.
    EXPECT_TRUE(offThread);
    EXPECT_EQ(outcomes, (std::vector<LaboCgiOutcome>{LaboCgiOutcome::TimedOut, LaboCgiOutcome::Answered,
                                                      LaboCgiOutcome::Refused}));
    EXPECT_EQ(answering.targets(), (std::vector<std::string>{"/~qzn/labo.cgi?labo_inp=123=2024/01/05=auto_close"}));

    // Ending the worker with a request under way waits for it, bounded by its time-out.
    LaboCgiWorker ending(300ms);
    // The silent server is declared earlier and so outlives this worker, whose end still waits on
    // it.
    ending.post(silent.base(), "6", "");
}

} // namespace
} // namespace qz::jdome
