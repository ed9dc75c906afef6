// Ostrel3 for the haematology analyser over HL7, as a program, with the main program's import
// behind it: the messages of one block go over each under its own patient and date (a control
// message among them ends only itself), and a message sent again after a lost answer is stored
// once, while another measurement of the same patient a minute later is stored too.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {

constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;

// One OUL: its control ID, patient (none: no PID), specimen role and the white count analysed at
// `when`.
std::string Mek(const std::string& control, const char* patient, const std::string& wbc, const std::string& when,
                const std::string& role = "P")
{
    return "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\r" +
           (patient ? "PID|1||" + std::string(patient) + "\r" : std::string()) + "SPM|1" + std::string(10, '|') + role +
           "\rOBX|1|NM|WBC^WBC||" + wbc + "|10*3/uL^^|3.5-9.0|^||||F|||||||" + when + "\r";
}

std::string Framed(const std::string& messages) { return "\x0b" + messages + "\x1c\r"; }

std::string Ack(const std::string& control) { return "MSA|AA|" + control + "\x1c\r"; }

// Runs Ostrel3 for 2590 on `road`, plays `script` (the analyser's side, given the port) and waits
// until `files` result files were handed over and `logged` is in the log; then ends it and
// imports what it handed over.
void RunAnalyser(qz::test::ResultsRoad& road, const std::function<std::string(int)>& script, std::size_t files,
                 const std::string& logged = "")
{
    const int port = FreePort();
    road.WriteIni("Name=NET\r\nRemotePort=" + std::to_string(port) + "\r\nLocalIP=127.0.0.1\r\n");
    const auto log = [&] { return ReadText(road.data / "OstrelAPP2590.log"); };
    Child program({(qz::test::BinDir() / "Ostrel3").string(), "2590", "0", "1", road.data.string(), "", "0", "K1"});
    ASSERT_TRUE(program.Started());
    const fs::path peerScript = WriteScript(road.data, "peer.txt", script(port));
    Child peer({PeerPath(), peerScript.string()});
    EXPECT_EQ(peer.ReadLine(), "ok") << log();
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return Files(road.out).size() >= files && log().find(logged) != std::string::npos; }))
        << log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Files(road.out).size(), files) << log();
    EXPECT_EQ(road.Import("2590"), static_cast<int>(files));
}

// "patient|date|white count" of every stored record, by value.
std::vector<std::string> Records(qz::test::ResultsRoad& road)
{
    qz::sql::Statement rows(road.db, "SELECT H.KANJYAID, H.KENSAYMD, B.KENSADT FROM T_KENSAHEAD H "
                                     "JOIN T_KENSABODY B ON B.KEYNO = H.KEYNO WHERE B.KENSACD = '2590010' "
                                     "ORDER BY B.KENSADT, H.KENSAYMD");
    std::vector<std::string> out;
    while (rows.step()) out.push_back(rows.text(0) + "|" + rows.text(1) + "|" + rows.text(2));
    return out;
}

} // namespace

TEST(Ostrel3Hl7Program, EachMessageOfABlockIsStoredUnderItsOwnPatientAndDate)
{
    qz::test::ResultsRoad road;
    const std::string block = Framed(Mek("A1", "42001", "6.1", "20261214080000") +
                                     Mek("A2", "77777", "9.9", "20261216090000", "Q") +
                                     Mek("A3", "42003", "6.3", "20261215083000") +
                                     Mek("A4", "42004", "6.4", "20261216081500"));
    RunAnalyser(road,
                [&](int port) {
                    return "connect 127.0.0.1 " + std::to_string(port) + " 60000\nsend " + PeerBytes(block) +
                           "\nexpect 30000 " + PeerBytes(Ack("A1")) + "\nclose\n";
                },
                3);
    EXPECT_EQ(Records(road), (std::vector<std::string>{"42001|20261214|6.1", "42003|20261215|6.3", "42004|20261216|6.4"}));
}

// A message without its patient between two patients' goes over without a patient of its own: it
// takes neither neighbour's.
TEST(Ostrel3Hl7Program, AMessageWithoutItsPatientInABlockTakesNoOthersPatient)
{
    qz::test::ResultsRoad road;
    const std::string block = Framed(Mek("B1", "42001", "6.1", "20261214080000") +
                                     Mek("B2", nullptr, "6.2", "20261215080000") +
                                     Mek("B3", "42003", "6.3", "20261216080000"));
    RunAnalyser(road,
                [&](int port) {
                    return "connect 127.0.0.1 " + std::to_string(port) + " 60000\nsend " + PeerBytes(block) +
                           "\nexpect 30000 " + PeerBytes(Ack("B1")) + "\nclose\n";
                },
                3);
    const std::vector<std::string> records = Records(road);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], "42001|20261214|6.1");
    EXPECT_EQ(records[1].substr(records[1].find('|')), "|20261215|6.2");
    EXPECT_NE(records[1].substr(0, 5), "42001");
    EXPECT_NE(records[1].substr(0, 5), "42003");
    EXPECT_EQ(records[2], "42003|20261216|6.3");
}

// The analyser did not get its answer (it read it too late, or the connection closed before it
// came) and sends the same message again on a new connection: stored once. Another measurement of
// the same patient a minute later is stored as well.
TEST(Ostrel3Hl7Program, AResendAfterALostAnswerIsStoredOnceAndAMeasurementAMinuteLaterToo)
{
    qz::test::ResultsRoad road;
    const std::string first = Framed(Mek("R1", "42001", "6.1", "20261216080000"));
    const std::string later = Framed(Mek("R2", "42001", "6.1", "20261216080100"));
    RunAnalyser(road,
                [&](int port) {
                    const std::string connect = "connect 127.0.0.1 " + std::to_string(port) + " 60000\n";
                    return connect + "send " + PeerBytes(first) + "\nexpect 30000 " + PeerBytes(Ack("R1")) +
                           "\nclose\n" + connect + "send " + PeerBytes(first) + "\nexpect 30000 " +
                           PeerBytes(Ack("R1")) + "\nsend " + PeerBytes(first) + "\nexpect 30000 " +
                           PeerBytes(Ack("R1")) + "\nsend " + PeerBytes(later) + "\nexpect 30000 " +
                           PeerBytes(Ack("R2")) + "\nclose\n";
                },
                2, "受信済みのメッセージが再送されたため出力しません");
    EXPECT_EQ(Records(road), (std::vector<std::string>{"42001|20261216|6.1", "42001|20261216|6.1"}));
    qz::sql::Statement times(road.db, "SELECT KENSAHM FROM T_KENSAHEAD ORDER BY KENSAHM");
    std::vector<std::string> hm;
    while (times.step()) hm.push_back(times.text(0));
    EXPECT_EQ(hm.size(), 2u);
    if (hm.size() == 2) EXPECT_NE(hm[0], hm[1]);
}
