#pragma once
// What the receive-and-parse seam tests share: an instrument's bytes played on a fake port through
// the real receive loop, the code's own receive routine and its registered parser, and the texts of
// the files handed over.
#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capture/serial/Ec.h"
#include "capture/shell/ReceiveLoop.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/serialkit/FakePort.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::shell::seam {

// Bytes the instrument sends at a time on the fake clock.
struct Chunk {
    std::int64_t atMs;
    std::string bytes;
};

// A run the process does not survive: the program is killed (SIGKILL, in a child process of its
// own) right after its first write at or after `afterMs`, so that nothing after that point runs;
// the next start takes the same folders, runs its recovery, and receives `afterRestart`.
struct KillRun {
    std::int64_t afterMs = 0;
    std::vector<Chunk> afterRestart;
    bool answered = true;  // set false where the program wrote nothing at or after `afterMs`
};

// Runs `run` as a process that is then killed: in a child process, ended by SIGKILL when `run`
// returns (or earlier, where `run` kills itself), so that no destructor, stop or flush of it runs
// and nothing of this process's memory changes; what it wrote to disk stays, as after a kill -9.
// A run that ended before its kill was due exits with this code instead.
inline constexpr int kNotKilledAfterAnswer = 71;

// Returns false where `run` exited with kNotKilledAfterAnswer instead.
inline bool DiesAfter(const std::function<void()>& run)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        run();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotKilledAfterAnswer) return false;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the killed run ended otherwise";
    return true;
}

// A run under a flood: the bounds it is given, and the capture log it leaves.
struct FloodRun {
    capture::FloodBounds bounds;
    std::string log;
};

// Runs the loop for `code` with the slot's Delimiter ("0" ETX, "1" ETB, "2" CRLF, "3" EOT) until
// the instrument has nothing more to send. Returns the result files' texts, then those of the side
// files they point at; the log pane's lines go to `pane`.
// `raw`, when given, gets the bytes of every raw copy the run kept (Slog). `stopAtMs`, when 0 or
// more: the stop button is pressed then. `siteFiles`: files (name, text) the site keeps in the data
// folder, such as an item table, written in CP932 before the program loads its tables. `loseAtMs`,
// when 0 or more: the port goes away then, under the slot's `comWait`. `flood`, when given: the
// slot's flood budget takes its bounds, the log's clock runs with the port's from 10:00:00, and the
// capture log's text is left in it. `files`, when given, gets each handed-over result file's text
// on its own, in name order. `nextStart`: after the loop ends, the next start's recovery of the work
// folder runs before the files are read. `patientId`: the command line's patient ID. `written`,
// when given, gets every byte the loop sent to the port.
inline std::string RunReceiveAndParse(const char* code, const char* delimiter, const std::vector<Chunk>& wire,
                                      std::string& pane, const char* oneEar = "0",
                                      std::vector<std::string>* raw = nullptr, std::int64_t stopAtMs = -1,
                                      const std::vector<std::pair<std::string, std::string>>& siteFiles = {},
                                      std::int64_t loseAtMs = -1, const char* comWait = "0",
                                      FloodRun* flood = nullptr, std::vector<std::string>* files = nullptr,
                                      bool nextStart = false, const char* patientId = "",
                                      KillRun* kill = nullptr, std::string* written = nullptr)
{
    using namespace qz::serial;
    using namespace qz::serial::test;
    capture::test::CaptureFixture f;
    FakeClock clock;
    FakePort port{clock};
    FakeWaiter waiter{clock};
    FakeOpener opener;
    RecordingEcHost ecHost;
    Ec ec{ecHost, opener, waiter};
    ShellState state;
    struct Host final : LoopHost {
        void EndProgram() override {}
    } host;
    opener.Add("/dev/ttyS0", port);
    auto& s = f.ctx.settings;
    s.port = "1";
    s.baudRate = 9600;
    s.parity = "N";
    s.dataBits = 8;
    s.stopBits = 1;
    s.delimiter = delimiter;
    s.timeOut = 1000;
    s.name = "Analyser";
    f.ctx.mcd = code;
    f.ctx.oneEar = oneEar;
    f.ctx.patientId = patientId;
    for (const auto& [name, text] : siteFiles)
        qz::WriteFileAtomic(std::filesystem::path(f.ctx.baseFolder) / name, qz::ToCp932(text));
    f.ctx.Tables() = capture::LoadStartTables(f.ctx);
    if (kill) {
        kill->answered = DiesAfter([&] {
            for (const Chunk& k : wire)
                port.At(k.atMs, k.bytes);
            port.OnWrite = [&clock, at = kill->afterMs](FakePort&, std::string_view) {
                if (clock.NowMs() >= at)
                    ::kill(::getpid(), SIGKILL);
            };
            ReceiveLoop loop(f.ctx, ec, state, host);
            loop.SetParserLookup(RegisteredParser);
            loop.Run();
            // The loop ended before it answered after `afterMs`: what it did then was a stop, not
            // a kill after an answer.
            ::_exit(kNotKilledAfterAnswer);
        });
        capture::RecoverWorkFolder(f.ctx);  // the next start, before anything new is received
        nextStart = true;
    }
    for (const Chunk& k : kill ? kill->afterRestart : wire)
        port.At(k.atMs, k.bytes);
    if (stopAtMs >= 0)
        waiter.StopAt(stopAtMs);
    if (loseAtMs >= 0)
        port.LoseAt(loseAtMs);
    s.comWait = comWait;
    if (flood) {
        f.process.flood.bounds = flood->bounds;
        f.process.now = [&clock, day = f.clock, origin = clock.NowMs()] {
            const std::int64_t s = (clock.NowMs() - origin) / 1000;
            capture::LocalTime t = day;
            t.hour = 10 + static_cast<int>(s / 3600);
            t.minute = static_cast<int>(s / 60 % 60);
            t.second = static_cast<int>(s % 60);
            return t;
        };
    }
    ReceiveLoop loop(f.ctx, ec, state, host);
    loop.SetParserLookup(RegisteredParser);
    loop.Run();
    if (nextStart)
        capture::RecoverWorkFolder(f.ctx);
    if (written)
        *written = port.Written();
    if (flood)
        flood->log = capture::test::CaptureFixture::ReadText(capture::CaptureLogPath(f.ctx));
    std::string text;
    for (const std::string& folder : {f.ctx.jyusinDataPath, f.ctx.jyusinDataPath2})
        for (const auto& file : capture::test::CaptureFixture::Files(folder)) {
            text += capture::test::CaptureFixture::ReadText(file);
            if (files && folder == f.ctx.jyusinDataPath) files->push_back(capture::test::CaptureFixture::ReadText(file));
        }
    for (const auto& l : f.pane)
        pane += l + "\n";
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(f.ctx.baseFolder) / "Slog", error))
        if (std::string bytes; raw && e.is_regular_file() && qz::ReadFileBytes(e.path(), bytes)) raw->push_back(bytes);
    return text;
}

// Every text of `expect` is somewhere in what was handed over.
inline void ExpectHandedOver(const char* code, const std::vector<std::string>& expect, const std::string& text,
                             const std::string& pane)
{
    for (const std::string& e : expect)
        EXPECT_NE(text.find(e), std::string::npos) << code << " lacks " << e << "\nresult:\n" << text << "\npane:\n" << pane;
}

// An E1381 frame ("STX n text CR ETX", or ending in ETB) with its checksum and CR LF behind it.
inline std::string WithChecksum(const std::string& frame)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < frame.size(); ++i)
        sum += static_cast<unsigned char>(frame[i]);
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return frame + cs + "\r\n";
}

// A fixed-column line: `length` blanks with texts placed at 1-based columns.
inline std::string Columns(std::size_t length, const std::vector<std::pair<std::size_t, std::string>>& at)
{
    std::string s(length, ' ');
    for (const auto& [col, text] : at)
        s.replace(col - 1, text.size(), text);
    return s;
}

} // namespace qz::shell::seam
