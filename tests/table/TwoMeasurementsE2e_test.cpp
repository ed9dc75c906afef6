// Two honest measurements on the road: the built Ostrel receiving from a simulated instrument (or
// polling its link folder), then the main program's import storing what was handed over. Two
// exchanges that each ended normally are two measurements however equal their bytes: a strip of
// another patient read a minute later, a control measured twice, a meter's equal line in a second
// file, a message whose result carries no time of day sent twice. A message sent again because the answer to
// its last frame was lost is one.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

// The script text of bytes: blanks written as the simulator reads them.
std::string Script(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == ' ') out += "\\x20";
        else if (c == '\x03') out += "<ETX>";
        else out += c;
    }
    return out;
}

// One E1381 message: ENQ answered, a frame per record each answered, then EOT. `lost`: the answer
// to the last frame never reached the instrument, which ends with EOT only after its 15 s.
std::string Message(const std::vector<std::string>& records, bool lost = false)
{
    std::string s = "ask <ENQ> | <ACK>\n";
    int n = 1;
    for (const std::string& r : records) {
        s += "frame " + std::to_string(n) + " " + Script(r) + "\nexpect <ACK>\n";
        n = (n + 1) % 8;
    }
    if (lost) s += "pause 16000\n";
    return s + "send <EOT>\npause 1500\n";
}

// Slot 1 on the simulator's device, receiving until it is stopped.
void WriteSerialSlot(qz::test::ResultsRoad& road, const qz::serial::test::SerialSim& sim, const std::string& name,
                     const std::string& delimiter)
{
    road.WriteIni("Name=" + name + "\r\nPort=" + sim.Device() +
                  "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=" + delimiter +
                  "\r\nIDEntry=0\r\nTimeOut=100\r\n");
}

// Ostrel receives the whole script, is ended once `files` result files are over (or the bound
// passed), and the main program's import stores them; the number of files stored.
int ReceiveAndImport(qz::test::ResultsRoad& road, qz::serial::test::SerialSim& sim, const std::string& code,
                     std::size_t files, std::string& log)
{
    const pid_t pid = qz::test::StartOstrel({code, "0", "1", road.data.string(), "", "0", ""});
    EXPECT_NE(pid, -1);
    if (pid == -1) return -1;
    const fs::path logFile = road.data / ("OstrelAPP" + code + ".log");
    const auto logText = [&] { return qz::FromCp932(ReadBytes(logFile)); };
    EXPECT_TRUE(qz::test::WaitFor([&] { return logText().find("受信開始(Wait) -- " + code) != std::string::npos; }))
        << logText();
    sim.Go();
    EXPECT_EQ(sim.Finish(), 0) << logText();
    // Every file is over, or the program ended when the instrument's line went away.
    int status = 0;
    bool ended = false;
    qz::test::WaitFor([&] {
        ended = ended || waitpid(pid, &status, WNOHANG) == pid;
        return FilesIn(road.out).size() >= files || ended;
    });
    if (!ended) {
        kill(pid, SIGTERM);
        EXPECT_TRUE(qz::test::WaitForEnd(pid));
    }
    log = logText();
    for (const fs::path& f : FilesIn(road.out)) log += f.filename().string() + ":\n" + qz::FromCp932(ReadBytes(f));
    const int stored = road.Import(code);
    for (const fs::path& f : FilesIn(road.data / "aside")) log += "aside " + f.filename().string() + "\n";
    return stored;
}

// A urine strip reader's sample: its patient records (sample number, date and time, patient) and
// every strip result negative.
std::vector<std::string> Strip(const std::string& sample, const std::string& when, const std::string& patient)
{
    return {"H|\\^&||PSWD|SIEMENS CLINITEK", "P|1|" + sample + "|" + when + "|" + patient, "P|2||x|Multistix 10 SG",
            "R|1|x|GLU|x|NEGATIVE", "R|2|x|PRO|x|NEGATIVE", "L|1"};
}

TEST(TwoMeasurementsRoad, TwoStripsOfTwoPatientsAMinuteApartAreTwoRecords)
{
    qz::test::ResultsRoad road;
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + Message(Strip("1", "20261216101500", "P001")) +
                                                            Message(Strip("2", "20261216101600", "P004")));
    WriteSerialSlot(road, sim, "CLINITEK", "0");
    std::string log;
    EXPECT_EQ(ReceiveAndImport(road, sim, "0320", 2, log), 2) << log;
}

// A chemistry analyser's record of a control: sample number, ID, one item, no date (the file is
// dated the day it is read, timed 000000).
std::string ControlRecord()
{
    std::string r(54, ' ');
    r.replace(4, 5, "00001");
    r.replace(13, 6, "QC1   ");
    r.replace(41, 3, "  1");
    r.replace(44, 3, "001");
    r.replace(47, 6, "  5.60");
    return r + "\x03";
}

TEST(TwoMeasurementsRoad, AControlMeasuredTwiceIsTwoRecords)
{
    qz::test::ResultsRoad road;
    // Each measurement a reception of its own, ended by the routine's quiet time.
    const std::string send = "send " + Script(ControlRecord()) + "\npause 8000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + send + send);
    WriteSerialSlot(road, sim, "7020", "0");
    std::string log;
    EXPECT_EQ(ReceiveAndImport(road, sim, "1350", 2, log), 2) << log;
}

// A blood count analyser's message whose result is dated without a time of day.
const std::vector<std::string> kUntimed{"H|\\^&|||XS-800i^00-08^11001^^^^12345678||||||||E1394-97",
                                        "P|1|||0012-34|^Jim",
                                        "O|1||^^  000042^B|^^^^WBC\\^^^^RBC|||||||N||||||||||||||F",
                                        "R|1|^^^^WBC^1|6.50|10*3/uL||H||||||20261216", "L|1|N"};

TEST(TwoMeasurementsRoad, AMessageWithoutAResultTimeSentTwiceAndEndedNormallyIsTwoRecords)
{
    qz::test::ResultsRoad road;
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + Message(kUntimed) + Message(kUntimed));
    WriteSerialSlot(road, sim, "Analyser", "0");
    std::string log;
    EXPECT_EQ(ReceiveAndImport(road, sim, "1190", 2, log), 2) << log;
}

TEST(TwoMeasurementsRoad, AMessageSentAgainAfterItsLastAnswerWasLostIsOneRecord)
{
    qz::test::ResultsRoad road;
    qz::serial::test::SerialSim sim(qz::test::BinDir(),
                                    "open\ngo\n" + Message(kUntimed, true) + Message(kUntimed) + "pause 3000\n");
    WriteSerialSlot(road, sim, "Analyser", "0");
    std::string log;
    EXPECT_EQ(ReceiveAndImport(road, sim, "1190", 2, log), 1) << log;
}

// An outside laboratory's line: date, patient, item code and value.
std::string LabLine(const std::string& patient, const std::string& code, const std::string& value)
{
    return "2026/12/16," + patient + ",ｶﾅ,1," + code + ",N" + code + ",,1,9,0," + value + ",mg/dL,LAB\r\n";
}

TEST(TwoMeasurementsRoad, TwoEqualLinesInTwoFilesAMinuteApartAreTwoRecords)
{
    qz::test::ResultsRoad road;
    const fs::path in = road.data / "link";
    fs::create_directories(in);
    road.WriteIni("Name=外注検査\r\nInData=" + in.string() + "\r\nInterval=1\r\n");
    const pid_t pid = qz::test::StartOstrel({"9012", "0", "1", road.data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    ASSERT_TRUE(qz::WriteFileAtomic(in / "glu1.csv", qz::ToCp932(LabLine("51", "GLU", "98"))));
    const bool first = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 1; });
    ASSERT_TRUE(qz::WriteFileAtomic(in / "glu2.csv", qz::ToCp932(LabLine("51", "GLU", "98"))));
    const bool second = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(road.out).size() == 2; });
    kill(pid, SIGTERM);
    EXPECT_TRUE(qz::test::WaitForEnd(pid));
    const std::string log = qz::FromCp932(ReadBytes(road.data / "OstrelAPP9012.log"));
    ASSERT_TRUE(first && second) << log;
    EXPECT_EQ(road.Import("9012"), 2) << log;
    EXPECT_EQ(road.Stored("GLU"), (std::vector<std::string>{"GLU=98", "GLU=98"}));
}

} // namespace
