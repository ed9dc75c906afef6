// A spirometer on the road: Ostrel on a slot that ends after one reception, the simulated HI-801
// sending a spirometry examination, the result file and its report compared byte for byte, and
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

TEST(SpirometerEndToEnd, Hi801ExaminationReachesTheResultsDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    fs::create_directories(data);
    const fs::path out = data / "handover", work = data / "work", reports = data / "reports";
    const std::string wave = Words({100, 150, 120, 65535, 5, 65535, 500, 400, 65535, 2048, 1948, 65535, 10, 20, 30, 65535});
    const std::string script = "open\ngo\n"
                               "send x,05<ETX>\npause 600\n"
                               "send p,2021,4,7,9,5,00123,q,1,3,0,45,170,60,120,36,40,a,1.7,98<ETX>\npause 600\n"
                               "send m,1,1,1,,02.50,3.00,83,*******,0.5,<0.10<ETX>\npause 600\n"
                               "send " + Escaped(wave) + "\n"
                               "closed 60000\n";
    qz::serial::test::SerialSim sim(qz::test::BinDir(), script);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\nJyusinDataPath2=" + reports.string() +
                                    "\r\n[MC1]\r\nName=HI-801\r\nPort=" + sim.Device() +
                                    "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0"
                                    "\r\nIDEntry=3\r\nTimeOut=100\r\n"));
    const pid_t pid = qz::test::StartOstrel({"0260", "0", "1", data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    const fs::path log = data / "OstrelAPP0260.log";
    const auto logText = [&] { return qz::FromCp932(ReadBytes(log)); };
    EXPECT_TRUE(WaitFor([&] { return logText().find("受信開始(Wait) -- 0260") != std::string::npos; })) << logText();
    sim.Go();
    // ID entry mode 3: the program ends by itself after the reception.
    EXPECT_TRUE(qz::test::WaitForEnd(pid)) << "Ostrel did not end after its reception\n" << logText();
    EXPECT_EQ(sim.Finish(), 0);
    EXPECT_NE(logText().find("出力完了(Write) -- 0260-123-K01:"), std::string::npos) << logText();

    const auto results = FilesIn(out), sides = FilesIn(reports);
    ASSERT_EQ(results.size(), 1u) << logText();
    ASSERT_EQ(sides.size(), 1u);
    const std::string report = sides.front().string();
    const std::string tail = ",HVM," + report + ",,\r\n";
    EXPECT_EQ(ReadBytes(results.front()),
              qz::ToCp932("20210407,090500,K01,123,0260,HI-801,000000,0260010,VC,,,,,2.50,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260020,Pred.VC,,,,,3.00,L" + tail +
                          "20210407,090500,K01,123,0260,HI-801,000000,0260030,%VC,,,,,83,%" + tail));
    EXPECT_EQ(ReadBytes(sides.front()),
              qz::ToCp932("MACHINE,HI-801,\r\nIDNO.,123,\r\nDATE,2021/04/07,YYYY-MM-DD\r\nTIME,09:05,HH:MM:SS\r\n"
                          "GENDER,男性,\r\nRACE,東洋人,\r\nADJUSTMENT,0,\r\nAGE,45,\r\nHEIGHT,170,cm\r\nWEIGHT,60,kg\r\n"
                          "B.P.,120,mmHg\r\nTEMP.,36,C\r\nHUMIDITY,40,%\r\n予測式セット,Asia5,\r\nBSA,1.7,m2\r\n"
                          "SpO2,98,%\r\nVC,02.50,3.00,83,L\r\nTV,*******,,,L\r\nERV,0.5,,,L\r\nIRV,<0.10,,,L\r\n"
                          "QZB-VC-START\r\n0,0\r\n0.025,0.5\r\n0.05,0.2\r\nQZB-VC-END\r\n"
                          "QZB-FVC-START\r\n0,0\r\n1,1\r\nQZB-FVC-END\r\n"
                          "QZB-MVV-START\r\n0,0\r\n0.02,0.1\r\nQZB-MVV-END\r\n"
                          "QZB-VC-START(BD)\r\nQZB-VC-END(BD)\r\nQZB-FVC-START(BD)\r\nQZB-FVC-END(BD)\r\n"
                          "QZB-MVV-START(BD)\r\nQZB-MVV-END(BD)\r\n"));

    // The main program's import keeps the report's path with the record.
    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = out;
    config.asideFolder = data / "aside";
    config.slotTable[1] = {"0260", "0", "3", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    EXPECT_EQ(importer.Run(config).stored, 1);
    qz::sql::Statement head(db, "SELECT KANJYAID, GAZOUFILE, KEYNO FROM T_KENSAHEAD");
    ASSERT_TRUE(head.step());
    EXPECT_EQ(head.text(0), "123");
    EXPECT_EQ(head.text(1), report);
    qz::sql::Statement items(db, "SELECT COUNT(*) FROM T_KENSABODY WHERE KEYNO = ?");
    items.bind(1, head.text(2));
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(0), "3");
    EXPECT_TRUE(FilesIn(out).empty());
}

} // namespace
