// Ostrel2 on the road: the main program's slot of code 1190 (with its order link on) starts
// Ostrel2 on a pseudo-terminal; the simulated analyser asks for the order of a sample, checks the
// answer frames built from the order database, sends the sample's results, and the main program
// imports the result file into the results database. Ending the main program ends Ostrel2.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDate>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct SilentPrompter : qz::mainwindow::Prompter {
    std::vector<QString> errors;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
};

// Waits with the main program's events running (its slot watches the capture program).
template <typename F>
bool WaitFor(F done)
{
    return qz::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

std::string ReadText(const fs::path& p) { return qz::test::ReadCp932Text(p); }

// Slot 1 of code 1190 on the analyser's pseudo-terminal, with Ostrel2's order answers on.
void WriteSlotIni(const fs::path& data, const std::string& device, const std::string& extra = "")
{
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nMCCnt=1\r\nAppPath=" + data.string() +
                                    "\r\n[MC1]\r\nMcd=1190\r\nName=XS-800i\r\nConnect=0\r\nIDEntry=0\r\nDispLay=0\r\n"
                                    "OrderXS=1\r\n" + extra + "Port=" + device +
                                    "\r\nBaudRate=9600\r\nDataBits=8\r\nParity=n\r\nStopBits=1\r\nHandshake=N\r\n"
                                    "TimeOut=1000\r\n"));
}

qz::mainwindow::MainWindowOptions OptionsWith(SilentPrompter& prompt)
{
    qz::mainwindow::MainWindowOptions options;
    options.binFolder = qz::test::BinDir();
    options.prompter = &prompt;
    return options;
}

TEST(Ostrel2Road, SlotStartsOstrel2WhichAnswersTheQueryAndItsResultsReachTheDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    // The analyser: a query for sample S8, the answer checked frame by frame (the O record carries
    // the time of the answer, so its end is checked), then the sample's results.
    const std::string script =
        "open\ngo\n"
        "ask <ENQ> | <ACK>\n"
        "frame 1 H|\\^&|||XS-800i^00-10^12345^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
        "frame 2 Q|1|1^2^\\x20\\x20S8^B||||" + today + "101500\nexpect <ACK>\n"
        "frame 3 L|1|N\nexpect <ACK>\n"
        "send <EOT>\n"
        "expect <ENQ>\nexpect <ACK>\nsend <ACK>\n"  // the host's ENQ, then the ACK to the EOT
        "expect <STX>1H|\\^&|||||||||||E1394-97<CR><ETX>EC<CR><LF>\nsend <ACK>\n"
        "expect <STX>2P|1|||123|^YAMADA^HANAKO|||F|||||^||||||||||||<CR><ETX>\nsend <ACK>\n"
        "expect |||||N||||||||||||||Q<CR><ETX>\nsend <ACK>\n"
        "expect <STX>4L|1|N<CR><ETX>\nsend <ACK>\n"
        "expect <EOT>\n"
        "ask <ENQ> | <ACK>\n"
        "frame 1 H|\\^&|||XS-800i^00-10^12345^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
        "frame 2 P|1|||123|^YAMADA^HANAKO|||F\nexpect <ACK>\n"
        "frame 3 O|1||1^2^\\x20\\x20S8^B|^^^^WBC\\^^^^PLT|||||||N||||||||||||||F\nexpect <ACK>\n"
        "frame 4 R|1|^^^^WBC^1|5.2|10*3/uL||N||||||" + today + "101600\nexpect <ACK>\n"
        "frame 5 R|2|^^^^PLT^1|23.4|10*4/uL||N||||||" + today + "101600\nexpect <ACK>\n"
        "frame 6 L|1|N\nexpect <ACK>\n"
        "send <EOT>\nexpect <ACK>\n"
        "closed 60000\n";

    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    WriteSlotIni(data, sim.Device());
    SilentPrompter prompt;
    qz::mainwindow::MainWindow w(OptionsWith(prompt));
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    {
        // The order the analyser asks for, as an order link stores it.
        qz::sql::Database orders(data / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadWrite);
        qz::sql::Statement st(orders, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAKANA, "
                                      "KANJYAID, SEX, KENSACNT, KENSA1, KENSA2) VALUES (?1, '1', '1190', 'S8', "
                                      "'YAMADA HANAKO', '123', '2', '2', '1190010', '1190080')");
        st.bindAll(today);
        st.run();
    }
    const fs::path log = data / "Ostrel1190.log";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- 1190") != std::string::npos; }))
        << ReadText(log);
    sim.Go();
    EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("問合情報送信完了(Edit/ETB) -- 1190") != std::string::npos; }))
        << ReadText(log);

    // The sample's results: handed over by Ostrel2, imported by the main program's tick.
    qz::sql::Database& db = w.database();
    const auto stored = [&] {
        w.tick();
        qz::sql::Statement st(db, "SELECT COUNT(*) FROM T_KENSAHEAD");
        return st.step() && st.text(0) == "1";
    };
    ASSERT_TRUE(WaitFor(stored)) << ReadText(log);
    qz::sql::Statement head(db, "SELECT KANJYAID, KEYNO FROM T_KENSAHEAD");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "S8");  // the O record's sample number names the patient
    qz::sql::Statement items(db, "SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = ?");
    items.bind(1, head.text(1));
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(0), "2");

    // The main program's end ends Ostrel2 the way its end button does; the analyser sees the port
    // close only then.
    w.close();
    EXPECT_EQ(sim.Finish(), 0) << ReadText(log);
    EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("プログラム終了(Query) -- 1190") != std::string::npos; }))
        << ReadText(log);
    EXPECT_NE(ReadText(log).find("プログラム終了 -- 1190"), std::string::npos) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("プログラム異常終了"), std::string::npos) << ReadText(log);
    EXPECT_TRUE(prompt.errors.empty());
}

// The order system's file, ended without a last CR LF and with a test name cut short on that
// last line: Ostrel2 takes both orders when the file is whole, answers the analyser's query with
// the tests of the first, and says the cut name.
TEST(Ostrel2Road, AnOrderFileWithoutItsLastLineEndIsAnsweredAndACutTestNameIsSaid)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path orders = dir.root() / "orders";
    fs::create_directories(data);
    fs::create_directories(orders);
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    auto line = [&](const std::string& sample, const std::string& tests) {
        std::string l = today + ",1,0930," + sample + ",1190,山田 花子,ﾔﾏﾀﾞ ﾊﾅｺ,123,2,45";
        for (int field = 10; field < 40; ++field) l += ",";
        return l + "," + tests;
    };
    const std::string script =
        "open\ngo\n"
        "ask <ENQ> | <ACK>\n"
        "frame 1 H|\\^&|||XS-800i^00-10^12345^^^^12345678||||||||E1394-97\nexpect <ACK>\n"
        "frame 2 Q|1|1^2^\\x20\\x20S7^B||||" + today + "101500\nexpect <ACK>\n"
        "frame 3 L|1|N\nexpect <ACK>\n"
        "send <EOT>\n"
        "expect <ENQ>\nexpect <ACK>\nsend <ACK>\n"
        "expect <STX>1H|\nsend <ACK>\n"
        "expect <STX>2P|\nsend <ACK>\n"
        "expect S7^B||^^^^WBC\\^^^^PCT||\nexpect <ETX>\nsend <ACK>\n"
        "expect <STX>4L|1|N<CR><ETX>\nsend <ACK>\n"
        "expect <EOT>\n"
        "closed 60000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    // Ostrel2's own order link, reading the order system's folder.
    WriteSlotIni(data, sim.Device(), "OrderPT=4\r\nOrderPath=" + orders.string() + "\r\n");
    SilentPrompter prompt;
    qz::mainwindow::MainWindow w(OptionsWith(prompt));
    ASSERT_TRUE(w.startUp());
    ASSERT_TRUE(w.slotConnected(1));
    const fs::path log = data / "Ostrel1190.log";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("受信開始(Wait) -- 1190") != std::string::npos; }))
        << ReadText(log);
    // The last line has no CR LF, and its last test ("PCT") was cut to "P".
    qz::WriteFileAtomic(orders / "1190a.csv",
                        qz::ToCp932(line("S7", "WBC,PCT") + "\r\n" + line("S9", "WBC,P")));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(orders / "1190a.csv"); })) << ReadText(log);
    const std::string said = ReadText(log);
    EXPECT_NE(said.find("検査項目表にない検査名のため送らない(P) :" + (orders / "1190a.csv").string() + ":2行目"),
              std::string::npos) << said;
    EXPECT_EQ(said.find("行末なし"), std::string::npos) << said;
    {
        qz::sql::Database stored(data / "QZ_Varnet2.hvm", qz::sql::OpenMode::ReadOnly);
        qz::sql::Statement st(stored, "SELECT ORDERCD, KENSACNT FROM T_ORDER ORDER BY ORDERCD");
        std::vector<std::string> rows;
        while (st.step()) rows.push_back(st.text(0) + ":" + st.text(1));
        EXPECT_EQ(rows, (std::vector<std::string>{"S7:2", "S9:1"}));
    }
    sim.Go();
    EXPECT_TRUE(WaitFor([&] { return ReadText(log).find("問合情報送信完了(Edit/ETB) -- 1190") != std::string::npos; }))
        << ReadText(log);
    w.close();
    EXPECT_EQ(sim.Finish(), 0) << ReadText(log);
}

} // namespace
