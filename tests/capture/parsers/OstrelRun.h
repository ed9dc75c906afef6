#pragma once
// Starting the built Ostrel for a road test and seeing it end, with the small file helpers those
// tests read their results with.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace qz::test {

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return bytes;
}

inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        files.push_back(it->path());
    return files;
}

// Starts Ostrel (offscreen) with the command-line texts after the program path; -1 when it could
// not be started.
inline pid_t StartOstrel(std::vector<std::string> tail)
{
    tail.insert(tail.begin(), (BinDir() / "Ostrel").string());
    std::vector<char*> argv;
    for (auto& a : tail)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The settings of slot 1 for a road test: a serial instrument on `device` (9600 8N1, CR LF records)
// whose capture program ends after one reception, its results handed over into `out`.
inline void WriteOneReceptionIni(const std::filesystem::path& data, const std::filesystem::path& out,
                                 const std::filesystem::path& work, const std::string& name, const std::string& device,
                                 const std::filesystem::path& side = {})
{
    const std::string sideKey = side.empty() ? "" : "\r\nJyusinDataPath2=" + side.string();
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() + sideKey +
                                    "\r\n[MC1]\r\nName=" + name + "\r\nPort=" + device +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=2"
                                    "\r\nIDEntry=3\r\nTimeOut=100\r\n"));
}

// Waits (bounded) for a program that ends by itself; false when it had to be killed.
inline bool WaitForEnd(pid_t pid)
{
    int status = 0;
    if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// A link-folder import on the road: Ostrel started for slot 1 of `code` (entry key `entryKey`), left
// polling until `done` holds (bounded), then ended by SIGTERM. False when `done` never held; the
// capture log's text is then in `*log`.
template <typename Done>
bool PollUntil(const std::filesystem::path& data, const std::string& code, const std::string& entryKey, Done done,
               std::string* log)
{
    const pid_t pid = StartOstrel({code, "0", "1", data.string(), "", "0", entryKey});
    EXPECT_NE(pid, -1);
    if (pid == -1)
        return false;
    const bool taken = WaitFor(done);
    kill(pid, SIGTERM);
    if (!WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    if (!taken && log)
        *log = qz::FromCp932(ReadBytes(data / ("OstrelAPP" + code + ".log")));
    return taken;
}

// One reception on the road: Ostrel started for slot 1 of `code` (entry key `entryKey`), `sim`
// let go once the capture waits, then Ostrel's own end awaited (bounded) and the simulator's
// verdict checked. Returns the capture log's text for the callers' failure messages.
template <typename Sim>
std::string PlayOneReception(Sim& sim, const std::filesystem::path& data, const std::string& code,
                             const std::string& entryKey)
{
    const pid_t pid = StartOstrel({code, "0", "1", data.string(), "", "0", entryKey});
    EXPECT_NE(pid, -1);
    if (pid == -1)
        return {};
    const std::filesystem::path log = data / ("OstrelAPP" + code + ".log");
    const auto logText = [&] { return qz::FromCp932(ReadBytes(log)); };
    EXPECT_TRUE(WaitFor([&] { return logText().find("受信開始(Wait) -- " + code) != std::string::npos; })) << logText();
    sim.Go();
    EXPECT_TRUE(WaitForEnd(pid)) << "Ostrel did not end after its reception\n" << logText();
    EXPECT_EQ(sim.Finish(), 0);
    return logText();
}

// The samples of the result files in `folder`: each file's patient (its first line's) with each
// result line's value, as "patient:value", sorted.
inline std::vector<std::string> SamplesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    for (const std::filesystem::path& f : FilesIn(folder)) {
        const std::string text = qz::FromCp932(ReadBytes(f));
        std::string patient;
        for (std::size_t from = 0; from < text.size();) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            std::vector<std::string> fields;
            for (std::size_t a = from, b; a <= end; a = b + 1) {
                b = text.find(',', a);
                if (b == std::string::npos || b > end) b = end;
                fields.push_back(text.substr(a, b - a));
            }
            from = end + 2;
            if (fields.size() < 14 || fields[0].rfind("ERROR:", 0) == 0) continue;
            if (patient.empty()) patient = fields[3];
            out.push_back(patient + ":" + fields[13]);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace qz::test
