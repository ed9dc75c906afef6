// Ostrel3 as a program: a port in use and an unserved code end it with a non-zero status; an HL7
// client library gets one acknowledgement per message; on the road the main program starts it for
// an Afinion slot, the scripted analyser is acknowledged and its result reaches the database.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capturesocket/PeerProcess.h"
#include "tests/support/QueryText.h"

namespace fs = std::filesystem;
using namespace qz::socketcap::test;
using qz::test::WaitFor;

namespace {

constexpr auto ReadText = &qz::capture::test::CaptureFixture::ReadText;
constexpr auto Query = &qz::test::QueryText;

struct Data {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    int port = FreePort();

    explicit Data(const std::string& slotKeys = "")
    {
        fs::create_directories(data);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + (data / "out").string() + "\r\nJyusinWKPath=" +
                                        (data / "work").string() + "\r\n[MC2]\r\nName=NET\r\nRemotePort=" +
                                        std::to_string(port) + "\r\nLocalIP=127.0.0.1\r\n" + slotKeys));
    }
    std::vector<std::string> Args(const std::string& code) const
    {
        return {(qz::test::BinDir() / "Ostrel3").string(), code, "0", "2", data.string(), "", "0", "K1"};
    }
    std::string Log(const std::string& code) const { return ReadText(data / ("OstrelAPP" + code + ".log")); }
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
    EXPECT_NE(log.find("】プログラム異常終了 -- 【 listen on port " + std::to_string(d.port)), std::string::npos) << log;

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

    const std::string p = std::to_string(d.port);
    const fs::path script = WriteScript(d.data, "peer.txt",
        "connect 127.0.0.1 " + p + " 60000\n"
        "send \\x05\n"
        "expect 30000 \\x06\n"
        "send \\x021H|\\\\^&|||Afinion\\r\\x03A1\\r\\n\n"
        "expect 30000 \\x06\n"
        "send \\x022P|1||12-345\\r\\x03B2\\r\\n\n"
        "expect 30000 \\x06\n"
        "send \\x023R|1|^^^HbA1c|5.6|%||N||||||20240501101500\\r\\x03C3\\r\\n\\x024L|1|N\\r\\x03D4\\r\\n\n"
        "expect 30000 \\x06\\x06\n"
        "send \\x04\n"
        "silent 500\n"
        "close\n");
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
