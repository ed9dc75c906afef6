// The first road end to end: Ostrel started on a slot whose port is the simulated instrument's
// pseudo-terminal, the instrument sends its records or frames, and the result file that arrives in
// the hand-over folder is compared byte for byte with the expected one.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qz::test::WaitFor;

std::string ReadText(const fs::path& p)
{
    std::string bytes;
    qz::ReadFileBytes(p, bytes);
    return qz::FromCp932(bytes);
}

// Runs Ostrel for one slot and the instrument script; returns the only handed-over file's bytes.
std::string CaptureOnce(const std::string& code, const std::string& delimiter, const std::string& script)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    const fs::path out = data / "handover", work = data / "work";
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\n[MC1]\r\nName=Analyser\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=" +
                                    delimiter + "\r\nOutIP=1\r\nTimeOut=100\r\n"));
    std::vector<std::string> args = {(qz::test::BinDir() / "Ostrel").string(), code, "0", "1", data.string(), "", "0",
                                     "K01"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const fs::path log = data / ("OstrelAPP" + code + ".log");
    EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- " + code) != std::string::npos; }))
        << ReadText(log);
    sim.Go();
    fs::path arrived;
    EXPECT_TRUE(WaitFor([&] {
        std::error_code ec;
        for (auto it = fs::directory_iterator(out, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            arrived = it->path();
        return !arrived.empty();
    })) << ReadText(log);
    std::string bytes;
    // The file is renamed into place whole, so what is there is complete.
    qz::ReadFileBytes(arrived, bytes);
    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_EQ(sim.Finish(), 0);
    return bytes;
}

std::string Expected(const std::string& fixture)
{
    std::string bytes;
    EXPECT_TRUE(qz::ReadFileBytes(qz::test::Fixture("parsers/" + fixture), bytes));
    return bytes;
}

TEST(ParserEndToEnd, FixedRecordCounterKX21)
{
    std::string record = "<STX>D1U261215 000000001234       ";
    for (int i = 0; i < 18; ++i)
        record += i % 3 ? "01450" : "0065 ";
    record += "<ETX>";
    for (char& c : record)
        if (c == ' ')
            c = '\x01'; // placeholder, turned into \x20 below
    std::string spec;
    for (char c : record)
        spec += c == '\x01' ? std::string("\\x20") : std::string(1, c);
    std::string got = CaptureOnce("0530", "0", "open\ngo\nsend " + spec + "\nclosed 60000\n");
    EXPECT_EQ(got, Expected("kx21_record.csv"));
}

TEST(ParserEndToEnd, XsSeriesAstmAnalyser)
{
    // The analyser's frames, each after the receiver's answer would have come; the answers
    // themselves are the receive stage's business and are tested there.
    const std::string script = "open\n"
                               "go\n"
                               "send <ENQ><CR><LF>\npause 300\n"
                               "frame 1 H|\\^&|||XS-800i\npause 300\n"
                               "frame 2 P|1|||000567|\npause 300\n"
                               "frame 3 O|1||^^\\x20000042^B|\npause 300\n"
                               "frame 4 R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261215103000\npause 300\n"
                               "frame 5 R|2|^^^^PLT^1|<10|10*3/uL||W||||||20261215103000\npause 300\n"
                               "frame 6 R|3|^^^^PLT_Clumps?^1|1|||||||||20261215103000\npause 300\n"
                               "send <EOT><CR><LF>\n"
                               "closed 60000\n";
    std::string got = CaptureOnce("1190", "2", script);
    EXPECT_EQ(got, Expected("xs800i_reception.csv"));
}

TEST(ParserEndToEnd, CholestechLdxPrintoutWithCrLfLineEnds)
{
    // The analyser prints its lines with CR LF; the receiver cuts them at LF. The patient number
    // and every value must come over clean, under the printed patient, not "0".
    std::string script = "open\ngo\n";
    for (const char* line : {"Cholestech LDX", " 5 Jan 2026    03:07 P.M.", "Name/ID 000456", "TC=185 mg/dL",
                             "HDL=42 mg/dL"}) {
        std::string sent;
        for (const char* c = line; *c; ++c)
            sent += *c == ' ' ? std::string("\\x20") : std::string(1, *c);
        script += "send " + sent + "<CR><LF>\npause 100\n";
    }
    script += "closed 60000\n";
    const std::string got = qz::FromCp932(CaptureOnce("2680", "0", script));
    EXPECT_EQ(got, "20260105,150700,K01,456,2680,Analyser,000000,2680010,TC,,,,,185,mg/dL,HVM,,,\r\n"
                   "20260105,150700,K01,456,2680,Analyser,000000,2680020,HDL,,,,,42,mg/dL,HVM,,,\r\n");
}

} // namespace
