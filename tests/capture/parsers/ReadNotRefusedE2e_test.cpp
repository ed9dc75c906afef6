// Records that a reading takes as they stand, on the road as a site runs it: a first patient
// record without its patient, a later result, message or measurement without a date of its own (it
// takes the one before it in the reception), a result without a value, a segment that ends before
// its value, a result message without its value line and spirometers whose clock was never set.
// Ostrel receives each from the simulated serial instrument on a pseudo-terminal, Ostrel3 from the
// network peer on 127.0.0.1; the main program's import then stores what they handed over. What is stored is each
// result under its own patient and date with its value, and no file of an error and no error record
// comes of any of them.
#include "base/database/KensaHead.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/parsers/ResultsRoad.h"
#include "tests/capture/serialkit/SerialSim.h"
#include "tests/capturesocket/PeerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::WaitFor;

enum class Wire {
    Serial,  // Ostrel on slot 1, the simulated instrument on a pseudo-terminal
    Tcp,     // Ostrel3 on slot 1, the network peer connecting to it on 127.0.0.1
};

struct Row {
    const char* code;
    const char* what;
    Wire wire;
    const char* delimiter;  // the serial slot's Delimiter
    std::string play;       // the instrument's script (serial) or the bytes it sends (TCP)
    std::vector<std::string> stored;  // patient|date|value of every stored item, in storing order
    std::size_t files = 1;            // result files handed over (one a patient)
};

// An ASTM exchange: ENQ, each record a frame, then EOT. `answered`: the instrument waits for the
// ACK of the ENQ and of every frame; otherwise it sends one frame after another and the line
// falling quiet ends the transmission.
std::string Astm(const std::vector<std::string>& records, bool answered = true)
{
    std::string script = answered ? "ask <ENQ> | <ACK>\n" : "send <ENQ>\n";
    int n = 1;
    for (const std::string& r : records) {
        script += "frame " + std::to_string(n) + " " + r + (answered ? "\nexpect <ACK>\n" : "\n");
        n = (n + 1) % 8;
    }
    return script + "send <EOT>\n";
}

// A result message of the haematology analyser over HL7, with `extra` segments before its result.
std::string MekMessage(const std::string& control, const std::string& patient, const std::string& wbc,
                       const std::string& extra = "")
{
    return "MSH|^~\\&|MEK-9100|NK|||20261216110000||OUL^R22^OUL_R22|" + control + "|P|2.5\rPID|1||\"" + patient +
           "\"\rSPM|1" + std::string(10, '|') + "P\r" + extra + "OBX|1|NM|WBC^WBC||" + wbc +
           "|10*3/uL^^|3.5-9.0|^||||F|||||||20261216105959\r";
}

const std::string kMekOrder = "O|1||13" + std::string(19, '|') + "20261215093000";

const Row kRows[] = {
    {"2320", "a first patient record without its patient field", Wire::Serial, "0",
     Astm({"H|\\^&", "P|1", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012|ug/L", "L|1"}),
     {"|20240531|0.012"}},
    {"2880", "a first patient record without its patient field", Wire::Serial, "2",
     Astm({"H|\\^&", "P|1", "O|1|12345", "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045", "L|1"}),
     {"0|20261215|6.3"}},
    {"2580", "a later patient's result without a value, and without an order", Wire::Serial, "2",
     Astm({"H|\\^&||||||||||P", "P|1|||000111", kMekOrder, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|", "P|2|||000222",
           "R|1|^^^WBC||10*3/uL^x|3.5-9.0|", "L|1"}),
     {"111|20261215|6.3"}},
    {"2510", "a later sample's result without its date", Wire::Serial, "0",
     Astm({"H|\\^&", "P|1||111", "O|1|12|", "R|1|^^^pH|7.400|||N|||||20240105134512", "P|2||222", "O|1|13|",
           "R|1|^^^pH|7.77|||N", "L|1"}),
     {"111|20240105|7.400", "222|20240105|7.77"}},
    {"2500", "a later patient's result without its timestamp", Wire::Serial, "0",
     Astm({"H|\\^&", "P|1||111", "R|1|^^^pH|7.1|||N||||||20261215093000", "P|2||222", "R|1|^^^pH|7.77|||N", "L|1"},
          false),
     {"111|20261215|7.1", "222|20261215|7.77"}},
    // A later message (measurement) of the reception that names its own patient but no date or
    // time: it keeps the date and time of the one before it.
    {"2410", "a later message without its date and time", Wire::Serial, "2",
     "send <ENQ>\npause 300\nsend <STX>1H|\\^&|||SF-5510|<CR><LF>Y|1|<CR><LF>Z|1|S_DATE^ 2026-12-15<CR><LF>"
     "Z|2|S_TIME^09:05<CR><LF>Z|6|PID^0012-34^x<CR><LF>Y|4|<CR><LF>Z|3|N^FluA<CR><LF>Z|5|R^-<CR><LF>\n"
     "pause 300\nsend <EOT><CR><LF>\npause 300\nsend <ENQ>\npause 300\n"
     "send <STX>1H|\\^&|||SF-5510|<CR><LF>Y|1|<CR><LF>Z|6|PID^5678^x<CR><LF>Y|4|<CR><LF>Z|3|N^FluB<CR><LF>"
     "Z|5|R^+<CR><LF>\npause 300\nsend <EOT><CR><LF>\n",
     {"1234|20261215|-", "5678|20261215|+"}},
    {"1430", "a later measurement without its date and time", Wire::Serial, "0",
     "send {0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,CS,4A<CR><LF>\npause 500\n"
     "send {0,16,~0,1,MO,\"DC-320\",ID,\"0002\",Wk,71.0,CS,5B<CR><LF>\n",
     {"1|20150120|60.5", "2|20150120|71.0"}},
    // The dated block of an instrument whose clock was never set: zeros for its date and time.
    {"0720", "a dated block of zeros", Wire::Serial, "0",
     "send <STX>A,06<ETX>\npause 600\nsend <STX>B,0000,00,00,00,00,00123<ETX>\npause 600\n"
     "send <STX>C,1,1,0,0,3.50,4.00,87.5<ETX>\npause 600\nsend " +
         [] {
             std::string wave;
             for (int i = 0; i < 64; ++i) wave += "\\x01";
             return wave;
         }() + "\n",
     {"123|00000000|3.50", "123|00000000|4.00", "123|00000000|87.5"}},
    // An examination header of the SP-310 whose clock was never set: zeros for its date.
    {"0310", "an examination header dated with zeros", Wire::Serial, "0",
     [] {
         std::string header100 = "<STX>100000/00/00 09:30:15 000123";
         header100 += std::string(70 - 29, ' ');
         const auto block = [](const std::string& bytes) { return "send " + bytes + "<ETB>\nexpect <ACK>\n"; };
         const auto rows = [](const std::string& a, const std::string& b) {
             return "<STX>AB" + std::string(6 - a.size(), ' ') + a + std::string(6 - b.size(), ' ') + b;
         };
         return "ask <ENQ> | <ACK>\n" + block("<SOH>" + std::string(66, ' ') + "0003" + "100     200     202     ") +
                block(header100) + block(rows("3.50", "1.10")) + block(rows("4.00", "0")) +
                "send <EOT>\nexpect <ACK>\n";
     }(),
     {"123|00000000|3.50", "123|00000000|4.00", "123|00000000|87.5"}},
    {"2970", "a result segment that ends before its value", Wire::Tcp, "",
     "MSH|^~\\&|AG2||||20261216103000||ORU^R01\rOBR|1|12345\rOBX|1|ST|1^FluA||+\rOBX|2|ST|2^FluB\r"
     "OBX|3|ST|3^Adeno||-\r",
     {"12345|20261216|陽性(増感前)", "12345|20261216|陰性(増感前)"}},
    {"3110", "a result segment that ends before its value", Wire::Tcp, "",
     "MSH|^~\\&|AG2||||20261216103000||ORU^R01\rOBR|1|12345\rOBX|1|ST|1^FluA||+\rOBX|2|ST|2^FluB\r"
     "OBX|3|ST|3^Adeno||-\r",
     {"12345|20261216|陽性(増感前)", "12345|20261216|陰性(増感前)"}},
    {"1101", "a result message without its value line", Wire::Tcp, "", "p RESULT\rq 26/12/16 09h30m05n\ru 00123\rs 12\r",
     {"123|20261216|"}},
    // Records sent without E1381 framing, each a line of its own.
    {"1762", "records sent as plain lines", Wire::Tcp, "",
     "H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r\nO|1|000123^S77\r\nR|1|^^^wbc|6.4|10^3/uL||H||N\r\n"
     "L|1|N\r\n",
     {"123|20261216|6.4"}},
    {"2321", "records sent as plain lines", Wire::Tcp, "",
     "\x05H|\\^&|||AQT90\rP|1||00123\rO|1||^S-0042||||20261216093000\rR|1|^^^crp|12.5|mg/L||H\rL|1|N\r\x04",
     {"123|20261216|12.5"}},
    // Several messages in one frame: each patient's result under that patient.
    {"2590", "three messages in one frame", Wire::Tcp, "", "\x0b" + MekMessage("M0", "30000", "6.4") +
     MekMessage("M1", "30001", "7.4") + MekMessage("M2", "30002", "8.4") + "\x1c\r",
     {"30000|20261216|6.4", "30001|20261216|7.4", "30002|20261216|8.4"}, 3},
    // An image of five megabytes in the message: its numeric result goes over.
    {"2590", "a message with a five-megabyte image", Wire::Tcp, "",
     "\x0b" + MekMessage("IMG1", "35000", "6.4", "OBX|2|ED|IMG^Image||^AP^PNG^Base64^" + std::string(5 << 20, 'A') + "\r") +
         "\x1c\r",
     {"35000|20261216|6.4"}},
};

// Ostrel for the row's code receives the instrument's script once and ends by itself (ID entry
// mode 3); the capture log's text.
std::string ReceiveSerial(qz::test::ResultsRoad& road, const Row& row)
{
    qz::serial::test::SerialSim sim(qz::test::BinDir(), "open\ngo\n" + row.play + "closed 60000\n");
    road.WriteIni("Name=Analyser\r\nPort=" + sim.Device() +
                  "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=" + row.delimiter +
                  "\r\nIDEntry=3\r\nTimeOut=100\r\n");
    return qz::test::PlayOneReception(sim, road.data, row.code, "K1");
}

// Ostrel3 for the row's code takes the peer's bytes; it is ended once something was handed over.
std::string ReceiveTcp(qz::test::ResultsRoad& road, const Row& row)
{
    using namespace qz::socketcap::test;
    const int port = FreePort();
    road.WriteIni("Name=NET\r\nRemotePort=" + std::to_string(port) + "\r\nLocalIP=127.0.0.1\r\n");
    const fs::path logFile = road.data / ("OstrelAPP" + std::string(row.code) + ".log");
    const auto log = [&] { return qz::FromCp932(ReadBytes(logFile)); };
    Child program({(qz::test::BinDir() / "Ostrel3").string(), row.code, "0", "1", road.data.string(), "", "0", "K1"});
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(WaitFor([&] { return log().find("接続要求待ち") != std::string::npos; })) << log();
    const fs::path script = WriteScript(road.data, "peer.txt",
                                        "connect 127.0.0.1 " + std::to_string(port) + " 60000\nsend " +
                                            PeerBytes(row.play) + "\nclose\n");
    Child peer({PeerPath(), script.string()});
    EXPECT_EQ(peer.ReadLine(), "ok");
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return FilesIn(road.out).size() >= row.files; })) << log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    return log();
}

TEST(ReadNotRefusedRoad, EachResultIsStoredUnderItsPatientAndDateWithoutAnErrorRecord)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.code) + ": " + row.what);
        qz::test::ResultsRoad road;
        const std::string log = row.wire == Wire::Serial ? ReceiveSerial(road, row) : ReceiveTcp(road, row);
        const std::vector<fs::path> handed = FilesIn(road.out);
        if (handed.empty()) {
            ADD_FAILURE() << "nothing was handed over\n" << log;
            continue;
        }
        for (const fs::path& file : handed)
            EXPECT_EQ(ReadBytes(file).find("ERROR:"), std::string::npos) << file << "\n" << log;
        EXPECT_EQ(road.Import(row.code), static_cast<int>(handed.size())) << log;
        EXPECT_TRUE(FilesIn(road.data / "aside").empty());

        qz::sql::Statement items(road.db, "SELECT H.KANJYAID, H.KENSAYMD, B.KENSADT FROM T_KENSAHEAD H "
                                          "JOIN T_KENSABODY B ON B.KEYNO = H.KEYNO ORDER BY H.KEYNO, B.RENBAN");
        std::vector<std::string> stored;
        while (items.step())
            stored.push_back(items.text(0) + "|" + items.text(1) + "|" + items.text(2));
        EXPECT_EQ(stored, row.stored) << log;
        qz::sql::Statement errors(road.db, "SELECT COUNT(*) FROM T_KENSAHEAD WHERE STATUS = ?");
        errors.bind(1, qz::db::status::ErrorFile);
        ASSERT_TRUE(errors.step());
        EXPECT_EQ(errors.text(0), "0") << "受信データ異常";
    }
}

} // namespace
