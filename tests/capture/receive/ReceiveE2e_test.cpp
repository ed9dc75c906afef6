// One message of each receive family end to end: the routine on a real pseudo-terminal, the
// instrument played by the simulator program from tools/.
#include "capture/receive/ReceiveTable.h"
#include "serial/PollWaiter.h"
#include "tests/capture/serialkit/FakePort.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qz::receive {
namespace {

// The poll waiter, telling once when the routine first waits for bytes: it has made its start-up
// purge and is listening.
class ListeningWaiter final : public serial::Waiter {
public:
    explicit ListeningWaiter(serial::StopEvent& stop) : inner_(stop) {}
    std::int64_t NowMs() override { return inner_.NowMs(); }
    bool StopRequested() const override { return inner_.StopRequested(); }
    serial::WaitResult Wait(serial::Port* port, Want want, std::int64_t deadlineMs) override
    {
        if (want == Want::Read) {
            std::lock_guard lock(mutex_);
            listening_ = true;
            changed_.notify_all();
        }
        return inner_.Wait(port, want, deadlineMs);
    }
    // Generous bound against a hang; false when the routine never listened.
    bool WaitListening()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return listening_; });
    }

private:
    serial::PollWaiter inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool listening_ = false;
};

struct ReceiveE2e : ::testing::Test {
    qz::test::TempDataDir tmp;
    serial::StopEvent stop;
    ListeningWaiter waiter{stop};
    serial::TermiosPortOpener opener;
    serial::test::RecordingEcHost host;
    serial::Ec ec{host, opener, waiter};
    capture::CaptureProcess process;
    capture::CaptureContext ctx;
    Reception got;

    ReceiveE2e()
    {
        ctx.process = &process;
        ctx.slot = "1";
        ctx.baseFolder = (tmp.root() / "data").string();
        std::filesystem::create_directories(ctx.baseFolder);
    }

    Outcome Run(const char* code, const char* delimiter, const std::string& script)
    {
        serial::test::SerialSim sim(qz::test::BinDir(), script);
        ctx.mcd = code;
        ec.Mcd = code;
        ec.SetDevice(1, sim.Device());
        ec.COMn(1);
        ec.Setting("9600,N,8,1");
        ec.Delimiter(delimiter);
        ec.TimeOut(100);
        int simExit = -2;
        ReceiveCall call{ec, ctx};
        Outcome outcome = Outcome::Stopped;
        // The routine closes the port when it is done; a script's "closed" waits for that.
        std::thread routine([&] {
            outcome = FindReceiveRoutine(code)->run(call);
            ec.COMnClose(1);
        });
        if (waiter.WaitListening())
            sim.Go();
        simExit = sim.Finish();
        // A simulator that gave up (an answer did not come) stops the routine instead of leaving it
        // waiting for ever.
        if (simExit != 0)
            stop.Set();
        routine.join();
        EXPECT_EQ(simExit, 0) << "the simulated instrument did not get its answers";
        got = call.out;
        return outcome;
    }
};

TEST_F(ReceiveE2e, AstmMessageWithARepeatedFrame)
{
    const Outcome o = Run("1610", "CRLF",
                          "open\n"
                          "go\n"
                          "ask <ENQ> | <ACK>\n"
                          "frame 1 H|\\^&|||SIM\n"
                          "expect <ACK>\n"
                          "badframe 2 R|1|^^^GLU|5.4\n"
                          "expect <NAK>\n"
                          "frame 2 R|1|^^^GLU|5.4\n"
                          "expect <ACK>\n"
                          "send <EOT>\n"
                          "closed\n");
    ASSERT_EQ(o, Outcome::Complete);
    EXPECT_EQ(got.blockCount, 3);
    ASSERT_EQ(got.records.size(), 4u);
    EXPECT_EQ(got.records[2].substr(0, 16), "\x02" "2R|1|^^^GLU|5.4");
}

TEST_F(ReceiveE2e, EnqStartedFrames)
{
    const Outcome o = Run("0860", "ETX",
                          "open\n"
                          "go\n"
                          "ask <ENQ> | <ACK>\n"
                          "frame 1 DATA\n"
                          "expect <ACK>\n"
                          "send <EOT>\n"
                          "closed\n");
    ASSERT_EQ(o, Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    EXPECT_EQ(got.records[1], "\x02" "1DATA");
}

TEST_F(ReceiveE2e, EtxFramesPurgedAfterTheFirstRecord)
{
    const Outcome o = Run("1240", "ETX",
                          "open\n"
                          "go\n"
                          "ask <STX>1H|<ETX>F8<CR><LF> | <ACK>\n"
                          "send <STX>2L|<ETX>FD<CR><LF>\n"
                          "expect <ACK>\n"
                          "send <EOT>\n"
                          "closed\n");
    ASSERT_EQ(o, Outcome::Complete);
    EXPECT_EQ(got.blockCount, 2);
    // Each frame's checksum is taken off the line with it: the blocks hold the frames and the EOT.
    EXPECT_EQ(got.records[1], "\x02" "2L|");
    EXPECT_EQ(got.records[2], "\x04");
}

TEST_F(ReceiveE2e, QuietLineEndsWhenTheInstrumentFallsSilent)
{
    // Code 2430 answers once, when the line has stayed quiet for 1.2 s after the last block.
    const Outcome o = Run("2430", "CRLF",
                          "open\n"
                          "go\n"
                          "ask A<CR><LF>B<CR><LF> | <ACK> 6000\n"
                          "closed\n");
    ASSERT_EQ(o, Outcome::Complete);
    EXPECT_EQ(got.blockCount, 1);
    EXPECT_EQ(got.records, (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace qz::receive
