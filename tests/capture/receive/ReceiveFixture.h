#pragma once
// A receive routine on the fake port with a fake clock, in a temporary data folder.
#include "capture/common/CaptureContext.h"
#include "capture/receive/ReceiveTable.h"
#include "base/foundation/AtomicFile.h"
#include "tests/capture/serialkit/FakePort.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::receive::test {

using serial::Ec;
using serial::test::FakeClock;
using serial::test::FakeOpener;
using serial::test::FakePort;
using serial::test::FakeWaiter;
using serial::test::RecordingEcHost;

// An instrument that sends its next step a given time after each answer of the receiver.
struct Step {
    std::int64_t delayMs;
    std::string bytes;
};

// A run whose lines come by the clock (ms after its start), and the log pane lines it is to write.
struct LoggedRun {
    const char *code, *delimiter;
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::string> pane;
};

struct ReceiveFixture : ::testing::Test {
    qz::test::TempDataDir tmp;
    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    FakeOpener opener;
    RecordingEcHost host;
    Ec ec{host, opener, waiter};
    capture::CaptureProcess process;
    capture::CaptureContext ctx;
    std::vector<std::string> pane;
    Reception got;
    ReceiveMemory memory;
    std::vector<Step> steps;
    std::size_t nextStep = 0;
    std::function<Stored(const Reception&)> keep;  // the loop's early store, when a test sets it

    void SetUp() override
    {
        opener.Add("/dev/ttyS0", port);
        process.pane = [this](const std::string& line) { pane.push_back(line); };
        process.now = [] { return capture::LocalTime{2026, 12, 1, 9, 30, 0}; };
        ctx.process = &process;
        ctx.slot = "1";
        ctx.baseFolder = (tmp.root() / "data").string();
        std::filesystem::create_directories(ctx.baseFolder);
        ec.COMn(1);
        ec.TimeOut(100);
    }
    void Code(const char* code, const char* delimiter = "ETX")
    {
        ctx.mcd = code;
        ec.Mcd = code;
        ec.Delimiter(delimiter);
    }
    // Plays `s`: the first step its delay after now (the routine purges what came before it starts),
    // every later one that long after the receiver's last write.
    void Play(std::vector<Step> s)
    {
        steps = std::move(s);
        nextStep = 1;
        port.At(clock.NowMs() + steps[0].delayMs, steps[0].bytes);
        port.OnWrite = [this](FakePort& p, std::string_view) {
            if (nextStep < steps.size()) {
                p.At(p.Clock().NowMs() + steps[nextStep].delayMs, steps[nextStep].bytes);
                ++nextStep;
            }
        };
    }
    Outcome Run()
    {
        const auto* e = FindReceiveRoutine(ctx.Code4());
        EXPECT_NE(e, nullptr) << ctx.mcd;
        ReceiveCall call{ec, ctx};
        call.memory = &memory;
        call.keep = keep;
        const Outcome o = e->run(call);
        got = call.out;
        return o;
    }
    // The loop's early store answering `outcomes` in turn; the block count it saw each time goes to
    // `counts`.
    void KeepInTurn(std::vector<Stored> outcomes, std::vector<int>& counts)
    {
        keep = [outcomes = std::move(outcomes), &counts](const Reception& r) mutable {
            counts.push_back(r.blockCount);
            const Stored o = outcomes.empty() ? Stored::Kept : outcomes.front();
            if (!outcomes.empty())
                outcomes.erase(outcomes.begin());
            return o;
        };
    }
    // The routine run twice on `script`, the loop's early store keeping the message, then refusing
    // it: what the routine answered each time. The store is to be asked once per run; the block
    // count it saw goes to `countAtStore`. `byClock`: the steps come by the clock, not after answers.
    std::array<std::vector<std::string>, 2> KeptThenRefused(const char* code, const char* delimiter,
                                                            const std::vector<Step>& script, bool byClock = false,
                                                            int* countAtStore = nullptr)
    {
        std::array<std::vector<std::string>, 2> answers;
        const Stored outcomes[] = {Stored::Kept, Stored::Refused};
        for (int i = 0; i < 2; ++i) {
            Code(code, delimiter);
            // The second run is a message of its own, not the first one sent again: the slot's
            // memory of kept messages is let go.
            std::filesystem::remove_all(std::filesystem::path(ctx.baseFolder) / "Resend");
            process.resendMemories.bySlot.clear();
            int calls = 0;
            keep = [&](const Reception& r) {
                ++calls;
                if (countAtStore) *countAtStore = r.blockCount;
                return outcomes[i];
            };
            const std::size_t from = port.Writes().size();
            if (byClock) {
                std::int64_t at = clock.NowMs();
                for (const Step& step : script)
                    port.At(at += step.delayMs, step.bytes);
            } else {
                Play(script);
            }
            EXPECT_EQ(Run(), Outcome::Complete);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(got.stored, outcomes[i]);
            for (std::size_t w = from; w < port.Writes().size(); ++w)
                answers[static_cast<std::size_t>(i)].push_back(port.Writes()[w].bytes);
        }
        keep = nullptr;
        return answers;
    }
    std::string File(const std::string& folder, const std::string& name) const
    {
        std::string bytes;
        if (!qz::ReadFileBytes(std::filesystem::path(ctx.baseFolder) / folder / name, bytes))
            return "<missing>";
        return bytes;
    }
    // The block files of a folder: the mark of a reception still open (a dot name) is none.
    std::vector<std::string> Files(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ctx.baseFolder) / folder, ec))
            if (e.path().filename().string().rfind('.', 0) != 0) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether a raw copy under Slog this month holds `part` (copies named in `before` left out).
    bool SlogHolds(const std::string& part, const std::vector<std::string>& before = {}) const
    {
        for (const std::string& name : Files("Slog/202612"))
            if (std::find(before.begin(), before.end(), name) == before.end() &&
                File("Slog/202612", name).find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> w;
        for (const auto& r : port.Writes())
            w.push_back(r.bytes);
        return w;
    }
    void ExpectLogged(const LoggedRun& c)
    {
        SCOPED_TRACE(c.code);
        Code(c.code, c.delimiter);
        pane.clear();
        const std::int64_t t0 = clock.NowMs();
        for (const auto& [ms, bytes] : c.lines)
            port.At(t0 + ms, bytes);
        ASSERT_EQ(Run(), Outcome::Complete);
        EXPECT_EQ(pane, c.pane);
    }
    bool PaneHas(const std::string& part) const
    {
        for (const auto& l : pane)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace qz::receive::test
