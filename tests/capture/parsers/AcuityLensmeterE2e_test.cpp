// Eye devices of the second group on the road: the simulated NV-350 sends one transmission to an
// Ostrel that ends after it, and a TL-7000 CSV with two images is dropped in the link folder of a
// hidden Ostrel; the images lie in the side-file folder before their lines are handed over, and
// the main program's import stores every result in a real results database.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"
#include "tests/capture/serialkit/SerialSim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;
using qz::test::WaitFor;

struct Folders {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder(), out = data / "handover", work = data / "work", side = data / "side",
             in = data / "link";
    Folders() { fs::create_directories(in); }
    void Settings(const std::string& slot)
    {
        qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                            qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" +
                                        work.string() + "\r\nJyusinDataPath2=" + side.string() + "\r\n[MC1]\r\n" +
                                        slot));
    }
    std::string Log(const std::string& code) const
    {
        return qz::FromCp932(ReadBytes(data / ("OstrelAPP" + code + ".log")));
    }
    // The main program's import of every handed-over file; "instrument code item name" -> value.
    std::map<std::string, std::string> Import(const std::string& code, int files)
    {
        qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
        qz::db::CreateResultsSchema(db);
        qz::mainwindow::ImportConfig config;
        config.handOver = out;
        config.asideFolder = data / "aside";
        config.slotTable[1] = {code, "0", "0", "0", "0"};
        qz::mainwindow::ResultImporter importer(db, {});
        importer.Run(config);  // the first scan sees the files, the next takes them
        EXPECT_EQ(importer.Run(config).stored, files);
        std::map<std::string, std::string> items;
        qz::sql::Statement s(db, "SELECT h.KENSAKIKICD, b.KENSACD, b.KENSANAME, b.KENSADT FROM T_KENSABODY b "
                                 "JOIN T_KENSAHEAD h ON h.KEYNO = b.KEYNO");
        while (s.step())
            items[s.text(0) + " " + s.text(1) + " " + s.text(2)] = s.text(3);
        EXPECT_TRUE(FilesIn(out).empty());
        return items;
    }
};

TEST(EyeRoad, Nv350TransmissionReachesTheResultsDatabase)
{
    Folders f;
    qz::serial::test::SerialSim sim(qz::test::BinDir(),
                                    "open\ngo\nsend AANV-350<ETB>AB0012<ETB>AC2016/04/05 10:30<ETB>AD12<ETB>BF40<EOT>\n"
                                    "closed 60000\n");
    f.Settings("Name=NV-350\r\nPort=" + sim.Device() +
               "\r\nBaudRate=9600\r\nParity=N\r\nDataBits=8\r\nStopBits=1\r\nDelimiter=0\r\nIDEntry=3\r\n");
    const pid_t pid = qz::test::StartOstrel({"2540", "0", "1", f.data.string(), "", "0", "K01"});
    ASSERT_NE(pid, -1);
    EXPECT_TRUE(WaitFor([&] { return f.Log("2540").find("受信開始(Wait) -- 2540") != std::string::npos; }))
        << f.Log("2540");
    sim.Go();
    EXPECT_TRUE(qz::test::WaitForEnd(pid)) << "Ostrel did not end after its reception\n" << f.Log("2540");
    EXPECT_EQ(sim.Finish(), 0);
    const std::vector<fs::path> results = FilesIn(f.out);
    ASSERT_EQ(results.size(), 1u) << f.Log("2540");
    EXPECT_EQ(ReadBytes(results.front()),
              qz::ToCp932("20160405,103000,K01,12,2540,NV-350,000000,2540040,裸眼・遠用(右眼),,,,,1.2,,HVM,,,\r\n"
                          "20160405,103000,K01,12,2540,NV-350,000000,2540320,近用距離,,,,,40,cm,HVM,,,\r\n"));
    EXPECT_EQ(f.Import("2540", 1), (std::map<std::string, std::string>{{"2540 2540040 裸眼・遠用(右眼)", "1.2"},
                                                                       {"2540 2540320 近用距離", "40"}}));
}

TEST(EyeRoad, Tl7000CsvAndItsImagesReachTheResultsDatabase)
{
    Folders f;
    f.Settings("Name=TL-7000\r\nInData=" + f.in.string() + "\r\nInterval=1\r\nFileQuiet=1\r\n");
    qz::WriteFileAtomic(f.in / "R.jpg", "jpeg-right");
    qz::WriteFileAtomic(f.in / "L.jpg", "jpeg-left");
    qz::WriteFileAtomic(f.in / "lens.csv", qz::ToCp932("[PT_ID],000777\r\n[ST_DT],12/15/2026\r\n[ST_TM],1:05:07 PM\r\n"
                                                       "[POWER_R],-1.25,-0.50,180\r\n[PD],62\r\n[FILES_N],2\r\n"
                                                       "[FILE],R.jpg,1,Right,L.jpg,2,Left\r\n"));
    const pid_t pid = qz::test::StartOstrel({"2690", "0", "1", f.data.string(), "", "0", "K07"});
    ASSERT_NE(pid, -1);
    // Whenever a result file is seen, both images are already in the side-file folder.
    bool imagesFirst = true;
    const bool done = WaitFor([&] {
        const std::size_t results = FilesIn(f.out).size();
        if (results > 0 && FilesIn(f.side).size() < 2)
            imagesFirst = false;
        return FilesIn(f.in).empty() && results == 2;
    });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    ASSERT_TRUE(done) << f.Log("2690");
    EXPECT_TRUE(imagesFirst);
    ASSERT_EQ(FilesIn(f.side).size(), 2u);

    const std::map<std::string, std::string> items = f.Import("2690", 2);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.at("2690 2690010 R_球面屈折力"), "-1.25");
    EXPECT_EQ(items.at("2690 2690030 R_乱視軸角度"), "180");
    EXPECT_EQ(items.at("2690 2690370 瞳孔間距離"), "62");
    // The image lines name their attachments by file name in the side-file folder.
    for (const auto& [item, bytes] : {std::pair{"2695 2690010 File01", "jpeg-right"}, {"2695 2690020 File02", "jpeg-left"}}) {
        std::string read;
        ASSERT_TRUE(qz::ReadFileBytes(f.side / items.at(item), read)) << item;
        EXPECT_EQ(read, bytes);
    }
}

} // namespace
