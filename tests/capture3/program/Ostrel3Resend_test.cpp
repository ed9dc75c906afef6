// A resend after a lost answer through the built Ostrel3: the Afinion analyser (2100) did not get
// the ACK of the frame that completed its message. After its wait it sends EOT and the whole
// message again on the same connection: that copy is answered as usual and goes over no second
// time. The same patient measured again a minute later goes over. So too for the spirometer's
// examination and the vital-signs monitor's readings, sent again on the same or a new connection.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "tests/capture3/program/ProgramSlot.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {

constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;

// Bytes in the peer script's notation.
std::string PeerBytes(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A data folder whose slot 2 listens on a free port of 127.0.0.1 and hands over into `out`.
using Slot = qz::capture3::test::ProgramSlot;

// One transmission, each unit answered: ENQ, header, patient, HbA1c result at `time`, terminator;
// then its EOT, where the last answer was lost (the ACK is read off the line as a line that lost it
// would) only after the analyser's wait for it, which marks the message as one it will send again.
std::string Transmission(const std::string& time, bool lost)
{
    std::string s = "send \\x05\nexpect 30000 \\x06\n";
    const char* records[] = {"H|\\^&|||Afinion", "P|1||12-345", nullptr, "L|1|N"};
    const std::string result = "R|1|^^^HbA1c|5.6|%||N||||||" + time;
    for (int n = 1; n <= 4; ++n) {
        const std::string record = records[n - 1] ? records[n - 1] : result;
        s += "send " + PeerBytes(qz::serial::test::AstmFrame(n, record)) + "\nexpect 30000 \\x06\n";
    }
    if (lost) s += "silent 15500\n";  // the analyser's 15 s wait for the ACK it missed
    return s + "send \\x04\nsilent 300\n";
}

} // namespace

TEST(Ostrel3Program, AMessageSentAgainAfterALostAnswerGoesOverOnceAndTheNextMeasurementGoesOver)
{
    Slot slot("Afinion");
    const fs::path &data = slot.data, &out = slot.out;
    const int port = slot.port;
    Child program({(qz::test::BinDir() / "Ostrel3").string(), "2100", "0", "2", data.string(), "", "0", "K1"});
    ASSERT_TRUE(program.Started());
    const std::string script = "connect 127.0.0.1 " + std::to_string(port) + " 60000\n" +
                               Transmission("20240501101500", true) + Transmission("20240501101500", false) +
                               Transmission("20240501101600", false) + "close\n";
    Child peer({PeerPath(), WriteScript(data, "peer.txt", script).string()});
    EXPECT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
    const fs::path log = data / "OstrelAPP2100.log";
    // The third transmission is the last: once its file is there, the resend before it was dealt with.
    const bool done = WaitFor([&] {
        return Files(out).size() >= 2 && ReadText(log).find(qz::capture::kResentLine) != std::string::npos;
    });
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    ASSERT_TRUE(done) << ReadText(log);
    ASSERT_EQ(Files(out).size(), 2u) << ReadText(log);
    std::string both;
    for (const fs::path& f : Files(out)) both += ReadText(f);
    for (const std::string time : {"20240501,101500,K1,12345,2100,", "20240501,101600,K1,12345,2100,"}) {
        const std::size_t at = both.find(time);
        ASSERT_NE(at, std::string::npos) << time << "\n" << both;
        EXPECT_EQ(both.find(time, at + 1), std::string::npos) << time << " went over twice\n" << both;
    }
}

namespace {

// One examination of the spirometer, each step answered: ENQ, header, subject record (patient
// 00123, examined at `time`), the VC table, EOT.
std::string SpiroTransmission(const std::string& time)
{
    const std::string blocks[] = {
        "\x05", "\x01HD3900000" + std::string(13, '-') + "PREV01010201    \x03" "c",
        "\x02TX3900101MACHINE\t\tSP-390\r\nIDNO.\t\t00123\r\nDATE\t\t2026-12-16\r\nTIME\t\t" + time + "\r\n\x03" "k",
        "\x02TX3900201VC\tL\t4.00\t3.80\t95\t\t\t0\r\n\x03" "k", "\x04"};
    std::string s;
    for (const std::string& b : blocks) s += "send " + PeerBytes(b) + "\nexpect 30000 \\x06\n";
    return s;
}

// One blood pressure of the vital-signs monitor, sent at `sentAt`, measured at `measured`, answered
// with the status.
std::string SpotReadings(const std::string& sentAt, const std::string& measured)
{
    const std::string message =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Spot>\n<CommInfo Type=\"Request\">\n<TimeStamp>2026/12/16 " +
        sentAt + "</TimeStamp>\n</CommInfo>\n<Data Type=\"SendVitals\">\n<Patient ID=\"00123\">Yamada</Patient>\n"
        "<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">128</SYS>\n<MeasureTime>2026/12/16 " + measured +
        "</MeasureTime>\n</Value>\n</NIBP>\n</Data>\n</Spot>\n";
    return "send " + PeerBytes(message) + "\nexpect 30000 </Spot>\n";
}

} // namespace

// The spirometer and the vital-signs monitor through the built Ostrel3: each sends its results and
// sends them again, once on the same connection right after its answer and once on a new connection
// after the first one ended. Every copy is answered as usual. Nothing tells a lost answer from a
// second measurement of equal results, on either connection, so each copy is kept and that is said
// (a doubled record can be deleted, a dropped one is never seen). The same patient examined again a
// minute later goes over.
TEST(Ostrel3Program, ResultsSentAgainBySpirometerAndMonitorAreKeptBothAndSaidOnEitherConnection)
{
    struct Case {
        std::string code;
        std::string first, again, later;  // scripts: the results, sent again, measured a minute later
    } cases[] = {
        {"3130", SpiroTransmission("10:20:30"), SpiroTransmission("10:20:30"), SpiroTransmission("10:21:30")},
        {"3140", SpotReadings("10:21:00", "10:20:30"), SpotReadings("10:21:20", "10:20:30"),
         SpotReadings("10:22:40", "10:21:30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Slot slot("NET");
        const fs::path &data = slot.data, &out = slot.out;
        const int port = slot.port;
        Child program({(qz::test::BinDir() / "Ostrel3").string(), c.code, "0", "2", data.string(), "", "0", "K1"});
        ASSERT_TRUE(program.Started());
        const std::string connect = "connect 127.0.0.1 " + std::to_string(port) + " 60000\n";
        const std::string script =
            connect + c.first + c.again + "close\n" + connect + c.again + c.later + "close\n";
        Child peer({PeerPath(), WriteScript(data, "peer.txt", script).string()});
        EXPECT_EQ(peer.ReadLine(), "ok");
        EXPECT_EQ(peer.Wait(), 0);
        const fs::path log = data / ("OstrelAPP" + c.code + ".log");
        // The measurement a minute later is the last: once its file is there, the copies before it
        // were dealt with.
        const bool done = WaitFor([&] { return Files(out).size() >= 4; });
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        ASSERT_TRUE(done) << ReadText(log);
        const std::string text = ReadText(log);
        const auto said = [&](std::string_view line) {
            std::size_t n = 0;
            for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(said(qz::capture::kResentLine), 0u) << text;
        EXPECT_EQ(said(qz::capture::kKeptBothLine), 2u) << text;
        ASSERT_EQ(Files(out).size(), 4u) << text;
        const std::pair<std::string, int> held[] = {{"20261216,102030,", 3}, {"20261216,102130,", 1}};
        for (const auto& [time, count] : held) {
            int holding = 0;
            for (const fs::path& f : Files(out)) holding += ReadText(f).find(time) != std::string::npos ? 1 : 0;
            EXPECT_EQ(holding, count) << time;
        }
    }
}

namespace {

// The Afinion's frames of a transmission of two samples (patients 12-345 and 67-890), from frame
// `from` to frame `to`, each answered.
std::string AfinionFrames(int from, int to)
{
    const std::string records[] = {"H|\\^&|||Afinion",
                                   "P|1||12-345",
                                   "R|1|^^^HbA1c|5.6|%||N||||||20240501101500",
                                   "P|2||67-890",
                                   "R|1|^^^HbA1c|6.1|%||N||||||20240501101700",
                                   "L|1|N"};
    std::string s;
    for (int n = from; n <= to; ++n)
        s += "send " + PeerBytes(qz::serial::test::AstmFrame(n, records[n - 1])) + "\nexpect 30000 \\x06\n";
    return s;
}

// The result lines' patient and value, "patient:value", sorted.
std::vector<std::string> ResultsIn(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const fs::path& f : Files(folder)) {
        const std::string text = ReadText(f);
        for (std::size_t from = 0; from < text.size();) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            std::vector<std::string> fields;
            for (std::size_t a = from, b; a <= end; a = b + 1) {
                b = std::min(text.find(',', a), end);
                fields.push_back(text.substr(a, b - a));
            }
            from = end + 2;
            if (fields.size() >= 14 && fields[0].rfind("ERROR:", 0) != 0) out.push_back(fields[3] + ":" + fields[13]);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Killed right after the Afinion's first sample was answered (its next patient answered too): at
// the next start that sample goes over from what the killed run journaled; the analyser, its
// transmission broken off, sends the whole message again on a new connection, and only the sample
// that did not go over adds to it. Given up instead, the analyser sends nothing: the sample it was
// answered is not lost.
TEST(Ostrel3Program, TheSamplesAnsweredBeforeAKillGoOverOnceAtTheNextStart)
{
    for (const bool resent : {true, false}) {
        SCOPED_TRACE(resent ? "resent" : "given up");
        Slot slot("Afinion");
        const fs::path &data = slot.data, &out = slot.out;
        const std::vector<std::string> args{(qz::test::BinDir() / "Ostrel3").string(), "2100", "0", "2", data.string(),
                                            "", "0", "K1"};
        const fs::path log = data / "OstrelAPP2100.log";
        const std::string connect = "connect 127.0.0.1 " + std::to_string(slot.port) + " 60000\n";
        {
            Child program(args);
            ASSERT_TRUE(program.Started());
            Child peer({PeerPath(), WriteScript(data, "peer1.txt",
                                                connect + "send \\x05\nexpect 30000 \\x06\n" + AfinionFrames(1, 4) +
                                                    "say answered\ngo\nclose\n")
                                        .string()});
            EXPECT_EQ(peer.ReadLine(), "answered");
            program.Signal(SIGKILL);
            EXPECT_EQ(program.Wait(), -2);
            peer.Go();
            EXPECT_EQ(peer.Wait(), 0);
        }
        EXPECT_TRUE(ResultsIn(out).empty());
        Child program(args);
        ASSERT_TRUE(program.Started());
        if (resent) {
            Child peer({PeerPath(), WriteScript(data, "peer2.txt",
                                                connect + "send \\x05\nexpect 30000 \\x06\n" + AfinionFrames(1, 6) +
                                                    "send \\x04\nsilent 300\nclose\n")
                                        .string()});
            EXPECT_EQ(peer.ReadLine(), "ok");
            EXPECT_EQ(peer.Wait(), 0);
        }
        const std::vector<std::string> want =
            resent ? std::vector<std::string>{"12345:5.6", "67890:6.1"} : std::vector<std::string>{"12345:5.6"};
        const bool done = WaitFor([&] { return ResultsIn(out).size() >= want.size(); });
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        ASSERT_TRUE(done) << ReadText(log);
        EXPECT_EQ(ResultsIn(out), want) << ReadText(log);
    }
}
