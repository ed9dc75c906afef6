// Ostrel3 as a program: a port in use and an unserved code end it with a non-zero status; an HL7
// client library gets one acknowledgement per message; on the road the main program starts it for
// an Afinion slot, the scripted analyser is acknowledged and its result reaches the database; an
// HL7 client library's message, an HL7 message in UTF-8 as its header declares, an unframed ASTM
// stream, a vital-signs monitor's message (also after one nested too deep to be read) and a result
// record continued over ETB frames each end as stored results; vital signs in EUC-JP as declared
// go over right, and a patient ID with a reference to a NUL goes nowhere.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capture3/program/AfinionPeer.h"
#include "tests/capture3/program/ProgramSlot.h"
#include "tests/capture/serialkit/AstmFrames.h"
#include "tests/capturesocket/PeerProcess.h"
#include "tests/support/QueryText.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {

constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
constexpr auto Files = &qz::capture::test::CaptureFixture::Files;
constexpr auto Query = &qz::test::QueryText;

struct Data : qz::capture3::test::ProgramSlot {
    explicit Data(const std::string& slotKeys = "") : ProgramSlot("NET", 2, slotKeys) {}
    std::vector<std::string> Args(const std::string& code) const { return ProgramSlot::Args("Ostrel3", code); }
};

} // namespace

TEST(Ostrel3Program, APortInUseOrAnUnservedCodeEndsItNonZero)
{
    Data d;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(d.port));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    Child busy(d.Args("2100"));
    EXPECT_EQ(busy.Wait(), 1);
    ::close(fd);
    const std::string log = d.Log("2100");
    EXPECT_NE(log.find("】プログラム異常終了 -- 【 接続要求待ちを開始できません Port=" + std::to_string(d.port)), std::string::npos) << log;

    Child unserved(d.Args("1750"));
    EXPECT_EQ(unserved.Wait(), 1);
    EXPECT_NE(d.Log("1750").find("】システムエラー：未対応機器 -- 1750--:"), std::string::npos);
}

TEST(Ostrel3Program, HealthLevelSevenClientGetsOneAcknowledgementPerMessage)
{
    struct Case {
        std::string code, expected;
    } cases[] = {{"2590", "AA C42\nAA C43\n"}, {"2360", "AA OUL\nAA OUL\n"}};
    for (const Case& c : cases) {
        Data d;
        Child program(d.Args(c.code));
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return d.Log(c.code).find("接続要求待ち") != std::string::npos; }));
        const std::string msh = "MSH|^~\\&|MEK|NK|||20240105093000||OUL^R22|";
        std::ofstream(d.data / "in.hl7", std::ios::binary)
            << "\x0b" << msh << "C42|P|2.5\rPID|1||1\r\x1c\r\x0b" << msh << "C43|P|2.5\rPID|1||2\r\x1c\r";
        const std::string p = std::to_string(d.port), in = (d.data / "in.hl7").string();
        const std::string replies = (d.data / "replies").string(), parsed = (d.data / "parsed").string();
        ASSERT_EQ(std::system(("mllp_send -p " + p + " -f " + in + " 127.0.0.1 > " + replies).c_str()), 0);
        const std::string script =
            "import hl7, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "for part in data.split(b'\\x1c'):\n"
            "    part = part.strip(b'\\x0b\\r\\n')\n"
            "    if part.startswith(b'MSH'):\n"
            "        m = hl7.parse(part.decode('ascii'))\n"
            "        print(m.segment('MSA')[1], m.segment('MSA')[2])\n";
        std::ofstream(d.data / "read.py") << script;
        ASSERT_EQ(std::system(("/usr/bin/python3 " + (d.data / "read.py").string() + " " + replies + " > " + parsed).c_str()),
                  0);
        EXPECT_EQ(ReadText(parsed), c.expected) << c.code;
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        EXPECT_NE(d.Log(c.code).find("】プログラム終了 -- "), std::string::npos);
    }
}

TEST(Ostrel3Program, MainProgramStartsItAndTheAfinionResultReachesTheDatabase)
{
    Data d;
    qz::WriteFileAtomic(d.data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nMCCnt=1\r\nAppPath=" + d.data.string() +
                                    "\r\n[MC1]\r\nMcd=2100\r\nName=Afinion\r\nConnect=0\r\nIDEntry=0\r\nRemotePort=" +
                                    std::to_string(d.port) + "\r\nRemoteIP=127.0.0.1\r\n"));
    Child main({(qz::test::BinDir() / "QZ_Varnet").string()});
    ASSERT_TRUE(main.Started());

    const fs::path script = WriteScript(d.data, "peer.txt", qz::capture3::test::AfinionPeerScript(d.port));
    Child peer({PeerPath(), script.string()});
    EXPECT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);

    const fs::path results = d.data / "QZ_Varnet.hvm";
    EXPECT_TRUE(WaitFor([&] {
        return !Query(results, "SELECT B.KENSADT FROM T_KENSAHEAD H JOIN T_KENSABODY B ON B.KEYNO = H.KEYNO "
                               "WHERE H.KENSAKIKICD = '2100' AND B.KENSACD = '2100070'")
                    .empty();
    })) << d.Log("2100");
    EXPECT_EQ(Query(results, "SELECT H.KANJYAID || '|' || H.KENSAYMD || '|' || B.KENSADT || '|' || B.TANI FROM T_KENSAHEAD H "
                             "JOIN T_KENSABODY B ON B.KEYNO = H.KEYNO WHERE B.KENSACD = '2100070'"),
              "12345|20240501|5.6|%");

    main.Signal(SIGTERM);
    EXPECT_GE(main.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return d.Log("2100").find("】プログラム終了 -- ") != std::string::npos; }));
}

TEST(Ostrel3Program, Hl7AstmAndVitalSignsMessagesEndAsStoredResults)
{
    const std::string msh = "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|1|P|2.5\r";
    const std::string hl7 = "\x0b" + msh + "PID|1||000456\rSPM|1" + std::string(10, '|') +
                            "P\rOBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F\rOBX|2|NM|HGB||13.2|g/dL|12-16|\r\x1c\r";
    // The header names UTF-8 (MSH-18), and the patient's name is UTF-8 that is no Shift_JIS.
    const std::string utf8 = "\x0bMSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|2|P|2.5||||||UNICODE UTF-8\r"
                             "PID|1||000456||山田^太郎\rSPM|1" + std::string(10, '|') +
                             "P\rOBX|1|NM|WBC^WBC||6.4|10*3/uL^^|3.5-9.0|H^||||F\r\x1c\r";
    const std::string astm = "H|\\^&|||UF-5000^00-11^^^^||||||||E1394-97|20261216120000\r"
                             "P|1||| 12-34 \rO|1||^^0012^B||||||||N\rR|1|^^^^RBC^1|10|/uL||N\rL|1|N\r";
    const auto spot = [](const std::string& patient, const std::string& inside) {
        return "<?xml version=\"1.0\"?>\n<Spot>\n<Data Type=\"SendVitals\">\n<Patient ID=\"" + patient +
               "\">Yamada</Patient>\n" + inside + "<NIBP>\n<Value Type=\"0\">\n"
               "<SYS Unit=\"mmHg\">128</SYS>\n<DIA Unit=\"mmHg\">76</DIA>\n"
               "<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\n</Spot>\n";
    };
    const std::string vitals = spot("00123", "");
    // A message nested 100,000 levels deep once ended the program: it is refused with its log line
    // and its error file, and the message after it is stored.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    for (int i = 0; i < 100000; ++i) deep += "</x>";
    // A result record continued over ETB frames.
    using qz::serial::test::AstmFrame;
    const std::string etb = "\x05" + AstmFrame(1, "H|\\^&|||LC-767|||||||P|E1394-97|20261216101500") +
                            AstmFrame(2, "O|1|000123^S77") + AstmFrame(3, "R|1|^^^wbc|6.", false) +
                            AstmFrame(4, "5|10^3/uL||H||N") + AstmFrame(5, "L|1|N") + "\x04";
    struct Case {
        std::string code, bytes;
        bool mllp;           // sent by the HL7 client library, else by the scripted peer
        std::string answer;  // how the peer's answer ends ("" none)
        std::vector<std::string> stored;
        std::string items = {};  // the stored items' code prefix; empty: the instrument code
        std::string logged = {}; // a text the program's log must hold
        std::size_t files = 1;   // handed over (a refused message's error file among them)
    } cases[] = {
        {"2590", hl7, true, "", {"2590010=6.4", "2590030=13.2"}},
        {"2590", utf8, false, "MSA|AA|2\x1c\r", {"2590010=6.4"}},
        {"2490", astm, false, "", {"2490010=10", "2490015=1.8"}},
        {"3140", vitals, false, "</Spot>", {"3140010=128", "3140020=76"}},
        {"3140", spot("00999", deep) + vitals, false, "</Spot>", {"3140010=128", "3140020=76"}, {},
         "要素の入れ子が 20000 段を超えています", 2},
        {"1762", etb, false, "\x06\x06\x06\x06\x06", {"1760010=6.5"}, "1760"},
    };
    const auto escaped = PeerBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qz::test::ResultsRoad road;
        const int port = FreePort();
        road.WriteIni("Name=NET\r\nRemotePort=" + std::to_string(port) + "\r\nLocalIP=127.0.0.1\r\n");
        const auto log = [&] { return ReadText(road.data / ("OstrelAPP" + c.code + ".log")); };
        Child program({(qz::test::BinDir() / "Ostrel3").string(), c.code, "0", "1", road.data.string(), "", "0", "K1"});
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return log().find("接続要求待ち") != std::string::npos; })) << log();
        const fs::path message = road.data / "message.bin";
        std::ofstream(message, std::ios::binary) << c.bytes;
        if (c.mllp) {
            ASSERT_EQ(std::system(("mllp_send -p " + std::to_string(port) + " -f " + message.string() +
                                   " 127.0.0.1 > " + (road.data / "replies").string()).c_str()),
                      0);
        } else {
            const std::string reply = c.answer.empty() ? "silent 500" : "expect 30000 " + escaped(c.answer);
            const fs::path script = WriteScript(road.data, "peer.txt",
                                                "connect 127.0.0.1 " + std::to_string(port) + " 60000\nsend " +
                                                    escaped(c.bytes) + "\n" + reply + "\nclose\n");
            Child peer({PeerPath(), script.string()});
            EXPECT_EQ(peer.ReadLine(), "ok");
            EXPECT_EQ(peer.Wait(), 0);
        }
        ASSERT_TRUE(WaitFor([&] { return Files(road.out).size() == c.files; })) << log();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        EXPECT_EQ(road.Import(c.code), static_cast<int>(c.files));
        EXPECT_EQ(road.Stored(c.items.empty() ? c.code : c.items), c.stored);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
}

// The vital-signs monitor over 127.0.0.1: a message in the EUC-JP it declares goes over under its
// patient as written; one whose patient ID holds a reference to a NUL ("12&#0;34") is refused with
// its error file, changes no patient and hands nothing over under "12"; the message after it is
// stored.
TEST(Ostrel3Program, VitalSignsAreReadInTheirDeclaredEncodingAndAControlCharacterByReferenceGoesNowhere)
{
    const auto spot = [](const std::string& declaration, const std::string& patient, const std::string& sys) {
        return "<?xml version=\"1.0\"" + declaration + "?>\n<Spot>\n<Data Type=\"SendVitals\">\n<Patient ID=\"" +
               patient + "\">Yamada</Patient>\n<NIBP>\n<Value Type=\"0\">\n<SYS Unit=\"mmHg\">" + sys +
               "</SYS>\n<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\n</Spot>\n";
    };
    const std::string euc = *qz::ConvertText(spot(" encoding=\"EUC-JP\"", "A7山田", "128"), "UTF-8", "EUC-JP");
    const std::string nul = spot(" encoding=\"UTF-8\"", "12&#0;34", "140");
    const std::string good = spot("", "55", "118");
    qz::test::ResultsRoad road;
    qz::db::KanjyaSave(road.db, "12", "山田太郎", "ヤマダタロウ", "1", "19500101", "");
    const int port = FreePort();
    road.WriteIni("Name=NET\r\nRemotePort=" + std::to_string(port) + "\r\nLocalIP=127.0.0.1\r\n");
    const auto log = [&] { return ReadText(road.data / "OstrelAPP3140.log"); };
    Child program({(qz::test::BinDir() / "Ostrel3").string(), "3140", "0", "1", road.data.string(), "", "0", "K1"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return log().find("接続要求待ち") != std::string::npos; })) << log();
    std::string steps = "connect 127.0.0.1 " + std::to_string(port) + " 60000\n";
    for (const std::string* m : {&euc, &nul, &good}) steps += "send " + PeerBytes(*m) + "\nexpect 30000 </Spot>\n";
    const fs::path script = WriteScript(road.data, "peer.txt", steps + "close\n");
    Child peer({PeerPath(), script.string()});
    EXPECT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
    // Two results and the refused message's error file.
    ASSERT_TRUE(WaitFor([&] { return Files(road.out).size() == 3; })) << log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    std::string errors;
    for (const fs::path& f : Files(road.out))
        if (ReadText(f).rfind("ERROR:", 0) == 0) errors += ReadText(f);
    EXPECT_EQ(errors.rfind("ERROR:受信データ異常。,3140,", 0), 0u) << errors;
    road.Import("3140");
    std::vector<std::string> heads;
    qz::sql::Statement st(road.db, "SELECT H.KANJYAID || ':' || B.KENSADT FROM T_KENSAHEAD H JOIN T_KENSABODY B "
                                   "ON B.KEYNO = H.KEYNO ORDER BY H.KANJYAID");
    while (st.step()) heads.push_back(st.text(0));
    EXPECT_EQ(heads, (std::vector<std::string>{"55:118", "A7山田:128"}));
    EXPECT_EQ(Query(road.data / "QZ_Varnet.hvm", "SELECT SHIMEI FROM T_KANJYA WHERE KANJYAID = '12'"), "山田太郎");
    EXPECT_EQ(Query(road.data / "QZ_Varnet.hvm", "SELECT COUNT(*) FROM T_KANJYA"), "1");
    const std::string text = log();
    EXPECT_NE(text.find("制御文字 U+0000"), std::string::npos) << text;
}

namespace {

// An HL7 message of the haematology analyser, as the peer script writes it.
std::string MekLine(const std::string& control)
{
    return "\\x0bMSH|^~\\\\&|MEK|NK|||20240105093000||OUL^R22|" + control +
           "|P|2.5\\rPID|1||77\\rOBX|1|NM|6690-2^WBC^LN||6.4|10*3/uL|||||F\\r\\x1c\\r";
}

// Runs Ostrel3 for 2590 with `out` as its hand-over folder against a scripted analyser that sends
// a storm of empty frames and two messages; the analyser's exit code.
int ExchangeWith(Data& d, const fs::path& out, const std::string& reply)
{
    qz::WriteFileAtomic(d.data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                    (d.data / "work").string() + "\r\n[MC2]\r\nName=NET\r\nRemotePort=" +
                                    std::to_string(d.port) + "\r\nLocalIP=127.0.0.1\r\n"));
    Child program(d.Args("2590"));
    EXPECT_TRUE(program.Started());
    std::string storm;
    for (int i = 0; i < 20000; ++i) storm += "\\x0b\\x1c\\r";
    const fs::path script = WriteScript(
        d.data, "peer.txt",
        "connect 127.0.0.1 " + std::to_string(d.port) + " 60000\nsend " + MekLine("C41") + "\nexpect 30000 MSA|" +
            reply + "|C41\\x1c\\r\nsend " + storm + "\nsend " + MekLine("C42") + "\nexpect 30000 MSA|" + reply +
            "|C42\\x1c\\r\nsilent 300\n");
    Child peer({PeerPath(), script.string()});
    const int code = peer.Wait();
    // The end comes at once, whatever came before.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = d.Log("2590");
    EXPECT_EQ(log.find("プログラム異常終了"), std::string::npos) << log;
    EXPECT_NE(log.find("】プログラム終了 -- "), std::string::npos);
    return code;
}

} // namespace

TEST(Ostrel3Program, ResultsThatCannotBeKeptAreRejectedAndAStormOfEmptyFramesIsNoMessage)
{
    {
        Data d;
        EXPECT_EQ(ExchangeWith(d, d.data / "out", "AA"), 0);
        EXPECT_EQ(Files(d.data / "out").size(), 2u);
    }
    {
        // The hand-over folder cannot be made: it would lie below a plain file.
        Data d;
        qz::WriteFileAtomic(d.data / "full", "x");
        EXPECT_EQ(ExchangeWith(d, d.data / "full" / "out", "AR"), 0);
        const std::string log = d.Log("2590");
        EXPECT_NE(log.find("結果ファイル出力エラー："), std::string::npos);
        EXPECT_NE(log.find("受信エラー：結果を保存できないため受信を拒否しました"), std::string::npos);
        EXPECT_FALSE(Files(d.data / "Slog").empty());
    }
}

TEST(Ostrel3Program, AFullDiskRejectsTheMessages)
{
    const fs::path mount = fs::temp_directory_path() / ("qz-full-" + std::to_string(::getpid()));
    fs::create_directories(mount);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + mount.string() + " 2>/dev/null").c_str()) != 0) {
        fs::remove(mount);
        GTEST_SKIP() << "no small file system can be mounted here; the unwritable folder above stands in";
    }
    // Filled to the last block.
    std::system(("dd if=/dev/zero of=" + (mount / "fill").string() + " bs=1k count=1024 2>/dev/null").c_str());
    Data d;
    EXPECT_EQ(ExchangeWith(d, mount / "out", "AR"), 0);
    std::system(("umount " + mount.string()).c_str());
    fs::remove_all(mount);
}
