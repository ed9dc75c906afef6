// OstrelS end to end: started hidden with the seven command-line fields, it listens as TCP server,
// serves the analyser's transmission, is served again after the analyser reconnects, hands the
// results over and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "main/mainwindow/ResultImport.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/ResendMemory.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture3/program/ProgramSlot.h"
#include "tests/capturesocket/PeerProcess.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;
constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;

// Slot 3 of the glucose analyser on a data folder of its own, as TCP server on a free port, with
// `more` keys of the slot after its address and port.
struct Slot3 : qz::capture3::test::ProgramSlot {
    explicit Slot3(const std::string& more) : ProgramSlot("GA-1", 3, more, "LocalPort") {}
    std::vector<std::string> Command() const { return Args("OstrelS", "1740"); }
};

// The main program's import of the slot's handed-over files into `db`: how many it stored.
int ImportHandedOver(qz::sql::Database& db, const fs::path& data, const fs::path& out) {
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = out;
    config.asideFolder = data / "aside";
    config.slotTable[3] = {"1740", "0", "0", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    importer.Run(config);  // the first scan sees the files, the next takes them
    return importer.Run(config).stored;
}
} // namespace

TEST(OstrelSProgram, ServerServesATransmissionAgainAfterReconnectAndEndsOnSigterm) {
    const Slot3 slot("RemoteIP=127.0.0.1\r\nRemotePort=1\r\nLog=1\r\n");
    const fs::path &data = slot.data, &out = slot.out;
    const int port = slot.port;

    Child program(slot.Command());
    ASSERT_TRUE(program.Started());

    const std::string p = std::to_string(port);
    const fs::path script = WriteScript(data, "peer.txt",
        "connect 127.0.0.1 " + p + " 30000\n"
        "send " + ObsLine("0012345") + "\n"
        "expect 30000 " + kAckEnd + "\n"
        "send " + kEndLine + "\n"
        "expect 30000 <SETTM V=\"\n"
        "expect 30000 " + kAckEnd + "\n"
        "close\n"
        // Served again after the disconnection; a result and the end in one arrival are both handled.
        "connect 127.0.0.1 " + p + " 30000\n"
        "send " + ObsLine("7") + kEndLine + "\n"
        "expect 30000 " + kAckEnd + "\n"
        "expect 30000 " + kAckEnd + "\n"
        "close\n");
    Child peer({PeerPath(), script.string()});
    ASSERT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);

    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 2; }));
    const auto results = Files(out);
    EXPECT_EQ(ReadText(results[0]), "20150509,102030,K1,12345,1740,GA-1,000000,1740010,血糖,,,,,98,mg/dL,HVM,,,\r\n");
    EXPECT_NE(ReadText(results[1]).find(",K1,7,1740,"), std::string::npos);
    EXPECT_EQ(results[0].filename().string().substr(0, 7), "1740-3-");

    // The peer has closed its last connection; the program notices the close on its own time (the
    // first connection may instead be replaced by the second when both arrive together). The end
    // is asked for once the close was seen, so that the line is there to be read.
    const fs::path appLog = data / "OstrelAPP1740.log";
    EXPECT_TRUE(WaitFor([&] { return ReadText(appLog).find("】切断要求 -- ") != std::string::npos; }))
        << ReadText(appLog);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = ReadText(appLog);
    EXPECT_NE(log.find("】プログラム開始 -- 1740--K1:"), std::string::npos);
    EXPECT_NE(log.find("】Socket通信開始 -- "), std::string::npos);
    EXPECT_NE(log.find("】切断要求 -- "), std::string::npos);
    EXPECT_NE(log.find("】プログラム終了 -- 1740-7-K1:"), std::string::npos);
    const std::string comLog = ReadText(data / "TCPServer.LOG");
    EXPECT_NE(comLog.find("start Accept 0x00000002"), std::string::npos);
    EXPECT_EQ(Files(data / "Slog").size(), 1u);

    // The main program's import stores each handed-over file as a header with its glucose item.
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    EXPECT_EQ(ImportHandedOver(db, data, out), 2);
    qz::sql::Statement st(db,
                          "SELECT H.KANJYAID, H.KENSAYMD, B.KENSACD, B.KENSANAME, B.KENSADT, B.TANI FROM T_KENSAHEAD H "
                          "JOIN T_KENSABODY B ON B.KEYNO = H.KEYNO ORDER BY H.KEYNO");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "12345");
    EXPECT_EQ(st.text(1), "20150509");
    EXPECT_EQ(st.text(2), "1740010");
    EXPECT_EQ(st.text(3), "血糖");
    EXPECT_EQ(st.text(4), "98");
    EXPECT_EQ(st.text(5), "mg/dL");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "7");
    EXPECT_FALSE(st.step());
}

TEST(OstrelSProgram, StartTakesUpWhatAKillLeftAndNestedTagsHoldNothingUp) {
    const Slot3 slot("");
    const fs::path &data = slot.data, &out = slot.out, &work = slot.work;
    fs::create_directories(work);
    const int port = slot.port;
    // A killed run left one whole result file and one cut short.
    const std::string line = "20150509,102030,K1,5,1740,GA-1,000000,1740010,血糖,,,,,98,mg/dL,HVM,,,\r\n";
    std::ofstream(work / "1740-3-2026121500000000001~QZB.csv", std::ios::binary) << qz::ToCp932(line);
    std::ofstream(work / "1740-3-2026121500000000002~QZB.csv", std::ios::binary) << "20150509,1020";

    Child program(slot.Command());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 1 && Files(data / "Quarantine" / "1740_3").size() == 1; }));
    EXPECT_EQ(ReadText(Files(out)[0]), line);

    std::string nested = "<OBS.HOR01><HDR></HDR><OBS>";
    for (int i = 0; i < 10000; ++i) nested += "<OBS.HOR01>";
    for (int i = 0; i < 10000; ++i) nested += "</OBS.HOR01>";
    nested += "</OBS></OBS.HOR01>";
    const fs::path script = WriteScript(data, "peer.txt",
        "connect 127.0.0.1 " + std::to_string(port) + " 30000\n"
        "send " + nested + kEndLine + "\n"
        "expect 30000 " + kAckEnd + "\n"
        "expect 30000 " + kAckEnd + "\n"
        "silent 1200\n");
    Child peer({PeerPath(), script.string()});
    ASSERT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 2; }));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = ReadText(data / "OstrelAPP1740.log");
    EXPECT_NE(log.find("前回の不完全な作業ファイルを退避しました"), std::string::npos) << log;
    EXPECT_EQ(log.find("プログラム異常終了"), std::string::npos) << log;
}

// The analyser's result is acknowledged and the program stopped before the closing message: the
// acknowledged result is kept (in the work folder, nothing handed over without its end) and goes
// over at the next start.
TEST(OstrelSProgram, AResultAcknowledgedBeforeAStopIsKeptAndGoesOverAtTheNextStart) {
    const Slot3 slot("Log=0\r\n");
    const fs::path &data = slot.data, &out = slot.out, &work = slot.work;
    const int port = slot.port;
    const std::vector<std::string> command = slot.Command();
    {
        Child program(command);
        ASSERT_TRUE(program.Started());
        const fs::path script = WriteScript(data, "peer.txt",
            "connect 127.0.0.1 " + std::to_string(port) + " 30000\n"
            "send " + ObsLine("6008") + "\n"
            "expect 30000 " + kAckEnd + "\n"
            "close\n");
        Child peer({PeerPath(), script.string()});
        ASSERT_EQ(peer.ReadLine(), "ok");
        EXPECT_EQ(peer.Wait(), 0);
        // A second start of the slot while this one runs: its port is taken and it ends, and the
        // result that waits for this one's closing message is not handed over by it.
        Child twin(command);
        ASSERT_TRUE(twin.Started());
        EXPECT_EQ(twin.Wait(), 1);
        EXPECT_TRUE(Files(out).empty());
        EXPECT_EQ(Files(work).size(), 1u);
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
    EXPECT_TRUE(Files(out).empty());
    ASSERT_EQ(Files(work).size(), 1u);
    EXPECT_NE(ReadText(data / "OstrelAPP1740.log").find("】終了メッセージの前に停止しました: 受信済みの結果1件は次の起動で出力します -- "),
              std::string::npos)
        << ReadText(data / "OstrelAPP1740.log");

    Child again(command);
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 1; }));
    EXPECT_NE(ReadText(Files(out)[0]).find(",K1,6008,1740,GA-1,"), std::string::npos) << ReadText(Files(out)[0]);
    EXPECT_TRUE(Files(work).empty());
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(), 0);
}

namespace {

// The peer's result of patient `pid` measured a minute after the usual time.
std::string ObsLineAMinuteLater(const std::string& pid) {
    std::string obs = ObsLine(pid);
    obs.replace(obs.find("10:20:30"), 8, "10:21:30");
    return obs;
}

// Runs a peer script to its end ("ok" and exit 0).
void RunPeer(const fs::path& data, const std::string& body) {
    const fs::path script = WriteScript(data, "peer.txt", body);
    Child peer({PeerPath(), script.string()});
    ASSERT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
}

// The patients of the handed-over results, one per file.
std::multiset<std::string> PatientsIn(const fs::path& out) {
    std::multiset<std::string> patients;
    for (const fs::path& f : Files(out)) {
        const std::string text = ReadText(f);
        const std::size_t from = text.find(",K1,") + 4;
        patients.insert(text.substr(from, text.find(',', from) - from));
    }
    return patients;
}

} // namespace

// An analyser that did not get its answer sends again, its three ways: the result alone, the
// result and the closing message, and (after the program stopped before the closing message) the
// whole transmission at the next start. Each result goes over once and is stored once, but for the
// one sent again after its closing answer was lost: that cannot be told from a second measurement,
// so it is kept twice and said. Two measurements of one patient a minute apart both go over.
TEST(OstrelSProgram, AResendAfterALostAnswerIsStoredOnceItsThreeWaysWhileLookAlikesAllGoOver) {
    const Slot3 slot("RemoteIP=127.0.0.1\r\nLog=1\r\n");
    const fs::path &data = slot.data, &out = slot.out;
    const std::string connect = "connect 127.0.0.1 " + std::to_string(slot.port) + " 30000\n";
    const std::string ack = "expect 30000 " + kAckEnd + "\n";
    const std::vector<std::string> command = slot.Command();
    {
        Child program(command);
        ASSERT_TRUE(program.Started());
        RunPeer(data, connect + "send " + ObsLine("4201") + "\n" + ack +  // the answer lost: the result again
                          "send " + ObsLine("4201") + "\n" + ack + "send " + kEndLine + "\n" + ack + "close\n" +
                          // the closing answer lost: the result and the end again, on a new connection
                          connect + "send " + ObsLine("4202") + kEndLine + "\n" + ack + ack + "close\n" + connect +
                          "send " + ObsLine("4202") + kEndLine + "\n" + ack + ack + "close\n" +
                          // acknowledged, then the program stops before the end
                          connect + "send " + ObsLine("4203") + "\n" + ack + "close\n");
        ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 3; }));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
    Child again(command);
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 4; }));  // the kept result, at the start
    RunPeer(data, connect + "send " + ObsLine("4203") + kEndLine + "\n" + ack + ack +
                      "send " + ObsLine("4204") + ObsLineAMinuteLater("4204") + kEndLine + "\n" + ack + ack + "close\n");
    ASSERT_TRUE(WaitFor([&] { return Files(out).size() == 6; }));
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_EQ(PatientsIn(out), (std::multiset<std::string>{"4201", "4202", "4202", "4203", "4204", "4204"}));
    const std::string log = ReadText(data / "OstrelAPP1740.log");
    std::size_t said = 0;
    for (std::size_t at = log.find(qz::capture::kResentLine); at != std::string::npos;
         at = log.find(qz::capture::kResentLine, at + 1))
        ++said;
    EXPECT_EQ(said, 2u) << log;
    EXPECT_NE(log.find("受信済みと同じ内容のメッセージを保存しました(再送か別の測定か区別できません)"), std::string::npos)
        << log;

    // The main program stores each result handed over once.
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    EXPECT_EQ(ImportHandedOver(db, data, out), 6);
    qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSAHEAD");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 6);
}

// Without a remote address, a peer that sends one byte every 2 s holds the one link it was given.
// The analyser that connects meanwhile is served while the trickler still trickles, well before
// its own time-out: its answers come and its result goes over.
TEST(OstrelSProgram, ATricklingPeerWithoutTheRemoteAddressDoesNotKeepTheAnalyserOut) {
    const Slot3 slot("Log=1\r\n");
    const fs::path& data = slot.data;
    const std::string port = std::to_string(slot.port);
    Child program(slot.Command());
    ASSERT_TRUE(program.Started());
    const fs::path trickle = WriteScript(data, "trickle.txt",
                                         "from 127.0.0.2\nconnect 127.0.0.1 " + port + " 30000\ntrickle 90 2000\n");
    Child trickler({PeerPath(), trickle.string()});
    ASSERT_TRUE(WaitFor([&] { return ReadText(data / "TCPServer.LOG").find("start Accept 0x00000001") != std::string::npos; }));
    RunPeer(data, "connect 127.0.0.1 " + port + " 30000\nsend " + ObsLine("6101") + kEndLine + "\nexpect 60000 " +
                      kAckEnd + "\nexpect 30000 " + kAckEnd + "\nclose\n");
    ASSERT_TRUE(WaitFor([&] { return Files(slot.out).size() == 1; }));
    EXPECT_NE(ReadText(Files(slot.out)[0]).find(",K1,6101,1740,"), std::string::npos);
    EXPECT_NE(ReadText(data / "OstrelAPP1740.log").find("メッセージの終わらない接続を閉じて次の接続を受け付けました(127.0.0.2:"),
              std::string::npos)
        << ReadText(data / "OstrelAPP1740.log");
    EXPECT_EQ(trickler.Wait(), 0);  // closed by the program, it stops quietly
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}
