// A HandyRef-K on the road: hidden Ostrel polls its link folder for slot 1 of 2920; an XML file
// and two images are dropped there; the result file, the tonometry file, the chart side file and
// the image lines appear, the main program's import stores them, and the link folder is left empty.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultImport.h"
#include "tests/capture/parsers/OstrelRun.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;
using qz::test::FilesIn;
using qz::test::ReadBytes;

// Runs the capture program as a real child process and then the import in this process, so the
// hand-over folder is the only link between the two halves: the import stores just what the first
// half left there.
TEST(EyeEndToEnd, HandyRefKExaminationAndImagesReachTheResultsDatabase)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path out = data / "handover", work = data / "work", side = data / "side", in = data / "link";
    fs::create_directories(in);
    // The settings go out in CP932 because CrpName holds Japanese text; the log is decoded from
    // the same code page below.
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nJyusinDataPath=" + out.string() + "\r\nJyusinWKPath=" + work.string() +
                                    "\r\nJyusinDataPath2=" + side.string() + "\r\n[MC1]\r\nName=HandyRef-K\r\n"
                                    "CrpName=HandyRef-K眼圧\r\nInData=" + in.string() + "\r\nInterval=1\r\nFileQuiet=1\r\n"));
    // The device's file: one element a line, CR LF.
    qz::WriteFileAtomic(in / "exam.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Data xmlns:nsCommon=\"c\" xmlns:nsREF=\"r\" "
                        "xmlns:nsTM=\"t\">\r\n<nsCommon:Common>\r\n<nsCommon:ModelName>HandyRef-K</nsCommon:ModelName>\r\n"
                        "<nsCommon:Date>2026-12-15</nsCommon:Date>\r\n<nsCommon:Time>10:20:30</nsCommon:Time>\r\n"
                        "<nsCommon:Patient>\r\n<nsCommon:ID>000777</nsCommon:ID>\r\n</nsCommon:Patient>\r\n"
                        "</nsCommon:Common>\r\n<nsCommon:Measure type=\"REF\">\r\n<nsREF:R>\r\n<nsREF:Median>\r\n"
                        "<nsREF:Sphere unit=\"D\">-1.25</nsREF:Sphere>\r\n</nsREF:Median>\r\n</nsREF:R>\r\n<nsTM:TM>\r\n"
                        "<nsTM:R>\r\n<nsTM:Average>\r\n<nsTM:IOP_mmHg unit=\"mmHg\">15</nsTM:IOP_mmHg>\r\n"
                        "</nsTM:Average>\r\n<nsTM:List No=\"1\">\r\n<nsTM:IOP_mmHg unit=\"mmHg\">14</nsTM:IOP_mmHg>\r\n"
                        "</nsTM:List>\r\n</nsTM:R>\r\n</nsTM:TM>\r\n</nsCommon:Measure>\r\n</Data>\r\n");
    qz::WriteFileAtomic(in / "777_20261215_102030_a_b_R.jpg", "jpeg-1");
    qz::WriteFileAtomic(in / "777_20261215_102031_a_b_L.jpg", "jpeg-2");

    const pid_t pid = qz::test::StartOstrel({"2920", "0", "1", data.string(), "", "0", "K07"});
    // A pid of -1 must stop the test here, since kill(-1, SIGTERM) would signal every process the
    // user may signal.
    ASSERT_NE(pid, -1);
    // The outcome is only kept for now; asserting it at once would leave the child running and its
    // log unread on a timeout.
    const bool emptied = qz::test::WaitFor([&] { return FilesIn(in).empty() && FilesIn(out).size() == 3; });
    kill(pid, SIGTERM);
    if (!qz::test::WaitForEnd(pid))
        ADD_FAILURE() << "Ostrel did not end on SIGTERM";
    const std::string log = qz::FromCp932(ReadBytes(data / "OstrelAPP2920.log"));
    ASSERT_TRUE(emptied) << log;

    std::set<std::string> codes;
    for (const fs::path& file : FilesIn(out)) {
        const std::string text = qz::FromCp932(ReadBytes(file));
        // The marker is 9 bytes long, so from "...,K07,777,2920,..." the four characters after it
        // are the instrument code. The XML's 000777 has lost its zeros by then.
        codes.insert(text.substr(text.find(",K07,777,") + 9, 4));
    }
    // With three files in the folder, three different codes mean exactly one file for each.
    EXPECT_EQ(codes, (std::set<std::string>{"2920", "2921", "2925"}));
    EXPECT_EQ(FilesIn(side).size(), 3u); // the chart and both images

    qz::sql::Database db(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::db::CreateResultsSchema(db);
    qz::mainwindow::ImportConfig config;
    config.handOver = out;
    config.asideFolder = data / "aside";
    config.slotTable[1] = {"2920", "0", "0", "0", "0"};
    qz::mainwindow::ResultImporter importer(db, {});
    importer.Run(config);  // the first scan sees the files, the next takes them
    EXPECT_EQ(importer.Run(config).stored, 3) << log;
    // The order is fixed because the steps below read the rows by position: sphere, tonometry,
    // first image, second image.
    qz::sql::Statement items(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KENSACD IN "
                                 "('2920170', '2920260', '2925010', '2925020') ORDER BY KENSACD");
    ASSERT_TRUE(items.step());
    EXPECT_EQ(items.text(1), "-1.25");
    ASSERT_TRUE(items.step());
    // Average 15, then reading 14 from list 1; the last two places stay empty because the file has
    // no lists 2 and 3.
    EXPECT_EQ(items.text(1), "15/14//");
    ASSERT_TRUE(items.step());
    // The stored value is a file name within the side folder, and the image must still be there
    // after the import.
    EXPECT_TRUE(fs::exists(side / items.text(1))) << items.text(1);
    ASSERT_TRUE(items.step());
    EXPECT_FALSE(items.step());
    EXPECT_TRUE(FilesIn(out).empty());
}

} // namespace
