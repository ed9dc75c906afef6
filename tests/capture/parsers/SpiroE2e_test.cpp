// Spirometers on the road: Ostrel on a slot that ends after one reception, the simulated HI-801 or
// SP-370 sending an examination, the result file and its report compared byte for byte, and
// the main program's import storing the result with the report's path.
#include "main/database/Schema.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/Sqlite.h"
#include "main/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::WaitFor;

std::string Escaped(const std::string& bytes)
{
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '\\' && c != '<') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string Words(std::initializer_list<unsigned> words)
{
    std::string b;
    for (unsigned w : words) {
        b += static_cast<char>(w & 0xFF);
        b += static_cast<char>(w >> 8);
    }
    return b;
}

// One examination on the road: the simulated instrument plays `script` to an Ostrel of `code` on
// slot 1 (ID entry mode 3, so it ends after the reception); the result file and the report are
// read back, then imported by the main program into a fresh results database.
struct Road {
    qz::test::TempDataDir dir;
    fs::path data, out, reports;
    std::string log;
    std::vector<fs::path> results, sides;

    void Run(const std::string& code, const std::string& name, const std::string& script)
    {
        data = dir.dataFolder();
        fs::create_directories(data);
        out = data / "handover";
        reports = data / "reports";
        qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() +
                                        "\r\nJyusinWKPath=" + (data / "work").string() +
                                        "\r\nJyusinDataPath2=" + reports.string() + "\r\n[MC1]\r\nName=" + name +
                                        "\r\nPort=" + sim.Device() +
                                        "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0"
                                        "\r\nIDEntry=3\r\nTimeOut=100\r\n"));
        const pid_t pid = qz::test::StartOstrel({code, "0", "1", data.string(), "", "0", "K01"});
        ASSERT_NE(pid, -1);
        const fs::path logFile = data / ("OstrelAPP" + code + ".log");
        const auto logText = [&] { return qz::FromCp932(ReadBytes(logFile)); };
        EXPECT_TRUE(WaitFor([&] { return logText().find("受信開始(Wait) -- " + code) != std::string::npos; }))
            << logText();
        sim.Go();
        EXPECT_TRUE(qz::test::WaitForEnd(pid)) << "Ostrel did not end after its reception\n" << logText();
        EXPECT_EQ(sim.Finish(), 0);
        log = logText();
        results = FilesIn(out);
        sides = FilesIn(reports);
    }

    // The main program's import keeps the report's path with the record: its patient, its report
    // and its number of items.
    std::vector<std::string> Import(const std::string& code)
    {
        qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(db);
        qz::mainwindow::ImportConfig config;
        config.handOver = out;
        config.asideFolder = data / "aside";
        config.slotTable[1] = {code, "0", "3", "0", "0"};
        qz::mainwindow::ResultImporter importer(db, {});
        EXPECT_EQ(importer.Run(config).stored, 1);
        qz::sql::Statement head(db, "SELECT KANJYAID, GAZOUFILE, KEYNO FROM T_KENSAHEAD");
        if (!head.step())
            return {};
        qz::sql::Statement items(db, "SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = ?");
        items.bind(1, head.text(2));
        EXPECT_TRUE(items.step());
        EXPECT_TRUE(FilesIn(out).empty());
        return {head.text(0), head.text(1), items.text(0)};
    }
};

TEST(SpirometerEndToEnd, Hi801ExaminationReachesTheResultsDatabase)
{
    const std::string wave = Words({100, 150, 120, 65535, 5, 65535, 500, 400, 65535, 2048, 1948, 65535, 10, 20, 30, 65535});
    Road road;
    road.Run("0260", "HI-801",
             "open\ngo\n"
             "send x,05<ETX>\npause 600\n"
             "send p,2021,4,7,9,5,00123,q,1,3,0,45,170,60,120,36,40,a,1.7,98<ETX>\npause 600\n"
             "send m,1,1,1,,02.50,3.00,83,*******,0.5,<0.10<ETX>\npause 600\n"
             "send " + Escaped(wave) + "\n"
             "closed 60000\n");
    EXPECT_NE(road.log.find("出力完了(Write) -- 0260-123-K01:"), std::string::npos) << road.log;
    ASSERT_EQ(road.results.size(), 1u) << road.log;
    ASSERT_EQ(road.sides.size(), 1u);
    const std::string report = road.sides.front().string();
    const std::string tail = ",HVM," + report + ",,\r\n";
    EXPECT_EQ(ReadBytes(road.results.front()),
              qz::ToCp932("20210407,090500,K01,123,0260,HI-801,000000,0260010,VC,,,,,2.50,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260020,Pred.VC,,,,,3.00,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260030,%VC,,,,,83,%" + tail));
    EXPECT_EQ(ReadBytes(road.sides.front()),
              qz::ToCp932("MACHINE,HI-801,\r\nIDNO.,123,\r\nDATE,2021/04/07,YYYY-MM-DD\r\nTIME,09:05,HH:MM:SS\r\n"
                          "GENDER,男性,\r\nRACE,東洋人,\r\nADJUSTMENT,0,\r\nAGE,45,\r\nHEIGHT,170,cm\r\nWEIGHT,60,kg\r\n"
                          "B.P.,120,mmHg\r\nTEMP.,36,C\r\nHUMIDITY,40,%\r\n予測式セット,Asia5,\r\nBSA,1.7,m2\r\n"
                          "SpO2,98,%\r\nVC,02.50,3.00,83,L\r\nTV,*******,,,L\r\nERV,0.5,,,L\r\nIRV,<0.10,,,L\r\n"
                          "QZB-VC-START\r\n0,0\r\n0.025,0.5\r\n0.05,0.2\r\nQZB-VC-END\r\n"
                          "QZB-FVC-START\r\n0,0\r\n1,1\r\nQZB-FVC-END\r\n"
                          "QZB-MVV-START\r\n0,0\r\n0.02,0.1\r\nQZB-MVV-END\r\n"
                          "QZB-VC-START(BD)\r\nQZB-VC-END(BD)\r\nQZB-FVC-START(BD)\r\nQZB-FVC-END(BD)\r\n"
                          "QZB-MVV-START(BD)\r\nQZB-MVV-END(BD)\r\n"));
    EXPECT_EQ(road.Import("0260"), (std::vector<std::string>{"123", report, "3"}));
}

std::string Bytes(std::initializer_list<unsigned> words, std::size_t headerBytes, std::initializer_list<unsigned> head)
{
    std::string b(headerBytes, 'H');
    std::size_t at = 10;
    for (unsigned w : head) {
        b[at++] = static_cast<char>(w & 0xFF);
        b[at++] = static_cast<char>(w >> 8);
    }
    return b + Words(words);
}

TEST(SpirometerEndToEnd, Sp370ExaminationReachesTheResultsDatabase)
{
    const std::string header = "\x01" "HDR010000" + std::string(17, ' ') + "0101020103010302";
    const std::string keywords = "\x02" "ABCDE0101MACHINE\t\tSP-370    IDNO.\t\t000123DATE\tYYYY-MM-DD\t2024-05-01TIME\t\t"
                                 "09:30:15GENDER\t\t1HEIGHT\tcm\t170";
    const std::string table = "\x02" "ABCDE0201VC\tL\t3.85\t3.20\t83\t\t\t";
    // Curve blocks without control characters in their header words.
    const std::string vc = Bytes({100, 90, 95, 80, 85, 70, 75}, 48, {7, 100});
    const std::string fvc = Bytes({65535, 10, 100, 30}, 54, {2, 0, 0, 100, 100});
    Road road;
    road.Run("1150", "SP-370",
             "open\ngo\nask <ENQ> | <ACK>\n"
             "send " + Escaped(header) + "<ETB>\nexpect <ACK>\n"
             "send " + Escaped(keywords) + "<ETB>\nexpect <ACK>\n"
             "send " + Escaped(table) + "<ETB>\nexpect <ACK>\n"
             "send " + Escaped(vc) + "\nexpect <ACK>\n"
             "send " + Escaped(fvc) + "\nexpect <ACK>\n"
             "send <EOT>\nexpect <ACK>\n"
             "closed 60000\n");
    EXPECT_NE(road.log.find("出力完了(Write) -- 1150-123-K01:"), std::string::npos) << road.log;
    ASSERT_EQ(road.results.size(), 1u) << road.log;
    ASSERT_EQ(road.sides.size(), 1u);
    const std::string report = road.sides.front().string();
    const std::string tail = ",HVM," + report + ",,\r\n";
    EXPECT_EQ(ReadBytes(road.results.front()),
              qz::ToCp932("20240501,093015,K01,123,1150,SP-370,000000,1150010,VC,,,,,3.20,L" + tail +
                          "20240501,093015,K01,123,1150,SP-370,000000,1150020,Pred.VC,,,,,3.85,L" + tail +
                          "20240501,093015,K01,123,1150,SP-370,000000,1150030,%VC,,,,,83,%" + tail));
    EXPECT_EQ(ReadBytes(road.sides.front()),
              qz::ToCp932("MACHINE,SP-370    ,\r\nIDNO.,000123,\r\nDATE,2024-05-01,YYYY-MM-DD\r\nTIME,09:30:15,\r\n"
                          "GENDER,男性,\r\nHEIGHT,170,cm\r\nVC,3.20,3.85,83,L,,,\r\n"
                          "QZB-VC-START\r\n0,0\r\n1,0.1\r\n2,0.05\r\n3,0.2\r\n4,0.15\r\n5,0.3\r\n6,0.25\r\nQZB-VC-END\r\n"
                          "QZB-FVC-START\r\n0.1,0\r\n0.3,1\r\nQZB-FVC-END\r\n"));
    EXPECT_EQ(road.Import("1150"), (std::vector<std::string>{"123", report, "3"}));
}
} // namespace
