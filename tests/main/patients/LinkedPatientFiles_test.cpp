// QZ_Varnet's window offscreen with the linked patient-record product switched on and a second
// patient set reading kanja.txt files from a folder: start-up finds init.dat below the base folder
// and takes in name.csv; the fortieth tick takes uke.csv and writes the patients' files for the
// 2160 and 2200 slots; a kanja.txt is taken once it held still for a tick, and again when dropped
// again, without a second row.
#include "main/app/PatientServices.h"
#include "main/mainwindow/MainWindow.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "main/send/core/SendEnvironment.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

struct QuietPrompter : Prompter {
    std::vector<QString> errors;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
};

void Write(const fs::path& p, const std::string& utf8)
{
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(qz::WriteFileAtomic(p, qz::ToCp932(utf8)));
}

std::vector<std::string> Column(qz::sql::Database& db, const std::string& sql)
{
    qz::sql::Statement st(db, sql);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

size_t FilesIn(const fs::path& folder)
{
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

struct LinkedRoad : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path base = dir.root() / "qzn";
    fs::path productData = base / "public_html" / "data";
    fs::path in = dir.root() / "in", rosyu = dir.root() / "rosyu", drop = dir.root() / "drop";
    QuietPrompter prompt;
    MainWindow* windowPtr = nullptr;

    void SetUp() override
    {
        std::vector<std::string> fields(455);
        fields[1] = "off";
        fields[16] = "1";
        fields[25] = "E";
        fields[26] = "QZFILE";
        fields[454] = "E:\\QZFILE\\IMG";
        std::string line3;
        for (size_t i = 0; i < fields.size(); ++i) line3 += (i ? (i % 2 ? "|" : ",") : "") + fields[i];
        Write(base / "public_html" / "init.dat", "QZ_Base\r\n2\r\n" + line3 + "\r\n");
        Write(productData / "name.csv", "00123,ヤマダ タロウ,山田 太郎,1980/1/5,,男\r\nP2,スズキ,鈴木,,,女\r\n");
        for (const fs::path& f : {in, rosyu, drop}) fs::create_directories(f);
        Write(data / "QZ_Varnet.ini",
              "[User]\r\nMCCnt=2\r\nAppPath=" + data.string() + "\r\nPatient=1\r\nPatient2=2\r\nPathPatient2=" +
                  drop.string() + "\r\nFilePatient2=\r\n[QZ_Base]\r\nOutput=1\r\nBaseFolder=" + base.string() +
                  "\r\nPathMap=E:\\=" + (dir.root() / "e").string() + "\r\n[MC1]\r\nMcd=2160\r\nName=バイタル\r\n"
                  "Connect=0\r\nInData=" + in.string() + "\r\n[MC2]\r\nMcd=2200\r\nName=血糖\r\nConnect=0\r\n"
                  "OrderPathRosyu=" + rosyu.string() + "\r\n");
    }
    MainWindowOptions Options()
    {
        MainWindowOptions o;
        o.binFolder = dir.root();
        o.prompter = &prompt;
        // Each tick comes longer after the last than a list must stand still.
        o.seconds = [clock = std::int64_t{0}]() mutable { return clock += 10; };
        qz::app::InstallPatientServices(o.services, windowPtr);
        return o;
    }
};

} // namespace

TEST_F(LinkedRoad, StartUpSeesTheRegisterAndThePollsTakeItAndTheReceptionOnceSteady)
{
    MainWindowOptions o = Options();
    auto folders = o.services.linkedFolders;
    MainWindow w(std::move(o));
    windowPtr = &w;
    ASSERT_TRUE(w.startUp()) << (prompt.errors.empty() ? "" : prompt.errors[0].toStdString());
    const std::string patients = "SELECT KANJYAID || '|' || SHIMEI || '|' || SEX || '|' || IFNULL(BIRTHYMD, '')"
                                 " FROM T_KANJYA ORDER BY KANJYAID";
    // First seen at start: the product may still be writing the register.
    EXPECT_TRUE(Column(w.database(), patients).empty());
    EXPECT_TRUE(fs::exists(data / "init.dat"));
    EXPECT_FALSE(fs::exists(data / "name.csv"));

    // Every send of the window gets the product's folders as init.dat named them, mapped.
    qz::send::LinkedProductFolders linked;
    folders(linked);
    EXPECT_EQ(linked.baseFolder, (dir.root() / "e" / "QZFILE").string());
    EXPECT_EQ(linked.attachFolder, (dir.root() / "e" / "QZFILE" / "IMG").string());
    EXPECT_EQ(linked.autoFolder, "");

    const std::string kanja = "000456,カンジャ,患者 一郎,1970-04-01,,M\r\n";
    Write(drop / "kanja.txt", kanja);
    Write(productData / "uke.csv", "00123,ヤマダ タロウ,男,山田 太郎\r\nU9,ウケ,女,受付 花子\r\n");
    w.tick();
    EXPECT_TRUE(fs::exists(drop / "kanja.txt"));   // first seen: it may still be growing
    for (int t = 2; t < 40; ++t) w.tick();
    EXPECT_FALSE(fs::exists(drop / "kanja.txt"));
    EXPECT_TRUE(fs::exists(productData / "uke.csv"));
    // The fortieth tick takes the register, unchanged since the start, and sees the reception.
    w.tick();
    EXPECT_EQ(Column(w.database(), "SELECT KANJYAID || '|' || SHIMEI || '|' || SEX || '|' || IFNULL(BIRTHYMD, '')"
                                   " FROM T_KANJYA WHERE KANJYAID IN ('00123', 'P2') ORDER BY KANJYAID"),
              (std::vector<std::string>{"00123|山田 太郎|1|19800105", "P2|鈴木|2|"}));
    EXPECT_TRUE(fs::exists(data / "name.csv"));
    EXPECT_TRUE(fs::exists(productData / "uke.csv"));
    for (int t = 41; t <= 80; ++t) w.tick();
    EXPECT_FALSE(fs::exists(productData / "uke.csv"));
    EXPECT_FALSE(fs::exists(data / "uke.csv"));
    EXPECT_EQ(Column(w.database(), "SELECT SHIMEI FROM T_KANJYA WHERE KANJYAID = 'U9'"),
              std::vector<std::string>{"受付 花子"});
    EXPECT_EQ(FilesIn(in / "PDATA" / "DATA"), 2u);
    EXPECT_EQ(FilesIn(in / "PDATA" / "INDEX"), 2u);
    EXPECT_EQ(FilesIn(rosyu), 2u);

    Write(drop / "kanja.txt", kanja);
    for (int t = 0; t < 10 && fs::exists(drop / "kanja.txt"); ++t) w.tick();
    EXPECT_FALSE(fs::exists(drop / "kanja.txt"));
    EXPECT_EQ(Column(w.database(), "SELECT KANJYAID || '|' || SHIMEI || '|' || SEX || '|' || BIRTHYMD"
                                   " FROM T_KANJYA WHERE SHIMEI = '患者 一郎'"),
              std::vector<std::string>{"456|患者 一郎|1|19700401"});
    w.shutDown();
}

// Both patient sets name one folder and kind: each keeps its own memory of the files it saw, so
// the second set's look in the same tick is no second tick, and a file still being written is
// left until it held still over a whole tick.
TEST_F(LinkedRoad, TwoSetsOnOneFolderTakeAFileOnlyOnceItHeldStillForATick)
{
    Write(data / "QZ_Varnet.ini", "[User]\r\nMCCnt=1\r\nAppPath=" + data.string() + "\r\nPatient=2\r\nPathPatient=" +
                                      drop.string() + "\r\nFilePatient=\r\nPatient2=2\r\nPathPatient2=" +
                                      drop.string() + "\r\nFilePatient2=\r\n[QZ_Base]\r\nOutput=0\r\n");
    MainWindowOptions o = Options();
    MainWindow w(std::move(o));
    windowPtr = &w;
    ASSERT_TRUE(w.startUp()) << (prompt.errors.empty() ? "" : prompt.errors[0].toStdString());
    Write(drop / "kanja.txt", "000456,カンジャ,患者 一郎,1970-04-01,,M\r\n");
    w.tick();
    EXPECT_TRUE(fs::exists(drop / "kanja.txt"));
    EXPECT_TRUE(Column(w.database(), "SELECT KANJYAID FROM T_KANJYA WHERE KANJYAID = '456'").empty());
    w.tick();
    EXPECT_FALSE(fs::exists(drop / "kanja.txt"));
    EXPECT_EQ(Column(w.database(), "SELECT SHIMEI FROM T_KANJYA WHERE KANJYAID = '456'"),
              std::vector<std::string>{"患者 一郎"});
    w.shutDown();
}
