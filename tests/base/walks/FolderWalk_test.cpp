// Every folder walk of the programs on a real folder that also holds a link to a file outside it,
// a link to a file inside it, a FIFO and a subfolder, all named like the files the unit takes:
// only the plain file is read and removed; the rest stays as it was, and each left entry is
// logged once however often the folder is polled.
#include "base/database/Schema.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "capture2/orders/OrderImport.h"
#include "main/mainwindow/ResultImport.h"
#include "main/patients/kinds/PatientImport.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// One unit of the programs, set up over `in` (and its data folder): `tick` polls once and returns
// how many records it stored from the files it took.
struct Unit {
    std::function<int()> tick;
    std::function<std::string(const std::string& id)> content;  // a valid file holding record `id`
};

struct Case {
    const char* unit;
    const char* plain;  // a name the unit takes; the other entries get names of the same form
    const char* link;
    const char* inner;
    const char* fifo;
    const char* folder;
};

const Case kCases[] = {
    {"link folder import (Ostrel)", "RT1.csv", "RT2.csv", "RT3.csv", "RT4.csv", "RT5.csv"},
    {"order folder (Ostrel2, 1650)", "1650a.csv", "1650b.csv", "1650c.csv", "1650d.csv", "1650e.csv"},
    {"result import (QZ_Varnet)", "1900-1-00000000000000000001~QZB.csv", "1900-1-00000000000000000002~QZB.csv",
     "1900-1-00000000000000000003~QZB.csv", "1900-1-00000000000000000004~QZB.csv",
     "1900-1-00000000000000000005~QZB.csv"},
    {"patient files (QZ_Varnet)", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
};

std::vector<std::string> g_log;
std::mutex g_logMutex;

class FolderWalk : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        qz::SetLeftEntryLog([](const std::string& m) {
            std::lock_guard lock(g_logMutex);
            g_log.push_back(m);
        });
    }
    void TearDown() override
    {
        qz::SetLeftEntryLog({});
        std::lock_guard lock(g_logMutex);
        g_log.clear();
    }

    // Lines of the log that name `entry`.
    int logged(const fs::path& entry)
    {
        std::lock_guard lock(g_logMutex);
        int n = 0;
        for (const std::string& line : g_log) n += line.find(entry.string()) != std::string::npos;
        return n;
    }
};

// An ordinary, minimal record file of each unit's format, CP932 and CR LF as the sites write them.
std::string CaptureLine(const std::string&) { return "x\r\n"; }

std::string OrderLine(const std::string& id)
{
    std::string line = "20261217," + id + ",0930,S" + id + ",1650,山田 花子,ﾔﾏﾀﾞ ﾊﾅｺ,P01,2,45,DR,0900,0,INFO,F14,Z1,Z2,N,K1,K2,U";
    for (int f = 21; f < 40; ++f) line += ",x";
    return qz::ToCp932(line + ",PT\r\n");
}

std::string ResultLine(const std::string& id)
{
    return qz::ToCp932("20261216,101500,," + id + ",1900,CBC,000001,WBC,WBC,5.2\r\n");
}

std::string PatientLine(const std::string& id) { return qz::ToCp932(id + ",k,山田,19500102,,男\r\n"); }

TEST_P(FolderWalk, OnlyThePlainFileIsReadLinksFifosAndFoldersStay)
{
    const Case& c = GetParam();
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path in = data / "in";
    const fs::path outside = data / "outside";
    fs::create_directories(in);
    fs::create_directories(outside);
    fs::create_directories(in / "kept");

    // Each unit with its own database, over the same folder layout.
    std::unique_ptr<qz::parsers::test::Harness> harness;
    qz::sql::Database results(data / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::db::CreateResultsSchema(results);
    qz::sql::Database orders(data / "order.db", qz::sql::OpenMode::ReadWriteCreate, 50);
    qz::capture::CaptureProcess process;
    qz::capture::CaptureContext ctx;
    std::unique_ptr<qz::capture2::OrderImport> orderImport;
    qz::mainwindow::ImportConfig config;
    std::unique_ptr<qz::mainwindow::ResultImporter> resultImport;
    qz::patients::PatientImportEnv env;
    std::unique_ptr<qz::patients::PatientImport> patientImport;
    Unit u;
    const std::string unit = c.unit;
    if (unit.starts_with("link folder")) {
        harness = std::make_unique<qz::parsers::test::Harness>("1030");
        harness->ctx.settings.inData = in.string();
        u.tick = [&] { return static_cast<int>(harness->Tick(qz::parsers::test::EchoImporter).handedOver.size()); };
        u.content = CaptureLine;
    } else if (unit.starts_with("order folder")) {
        qz::db::CreateOrderSchema(orders);
        process.now = [] { return qz::capture::LocalTime{2026, 12, 17, 9, 30, 5}; };
        process.logStem = "Ostrel";
        ctx.process = &process;
        ctx.mcd = "1650";
        ctx.slot = "1";
        ctx.baseFolder = data.string();
        orderImport = std::make_unique<qz::capture2::OrderImport>(ctx, [&]() -> qz::sql::Database& { return orders; });
        u.tick = [&] {
            if (qz::capture2::OrderFileFind(1, in) != 1) return 0;
            return orderImport->Run(*qz::capture2::OrderImportOf("OrderGet1650"), in);
        };
        u.content = OrderLine;
    } else if (unit.starts_with("result import")) {
        config.handOver = in;
        config.asideFolder = data / "QZ_CommOutNG";
        config.slotTable[1] = {"1900", "0", "0", "0", "0"};
        resultImport = std::make_unique<qz::mainwindow::ResultImporter>(results, qz::mainwindow::ImportHooks{});
        u.tick = [&] { return resultImport->Run(config).stored; };
        u.content = ResultLine;
    } else {
        env.results = [&]() -> qz::sql::Database& { return results; };
        env.dataFolder = data;
        env.quarantine = data / "Quarantine";
        patientImport = std::make_unique<qz::patients::PatientImport>(env);
        u.tick = [&] { return patientImport->Read({"2", in, "", false}).imported; };
        u.content = PatientLine;
    }

    ASSERT_TRUE(qz::WriteFileAtomic(in / c.plain, u.content("1")));
    ASSERT_TRUE(qz::WriteFileAtomic(outside / c.link, u.content("2")));
    fs::create_symlink(outside / c.link, in / c.link);
    ASSERT_TRUE(qz::WriteFileAtomic(in / "kept" / c.inner, u.content("3")));
    fs::create_symlink(in / "kept" / c.inner, in / c.inner);
    ASSERT_EQ(::mkfifo((in / c.fifo).c_str(), 0600), 0);
    fs::create_directories(in / c.folder);

    int stored = 0;
    for (int tick = 0; tick < 3; ++tick) stored += u.tick();

    SCOPED_TRACE(c.unit);
    EXPECT_FALSE(fs::exists(in / c.plain));
    EXPECT_TRUE(fs::is_symlink(in / c.link));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(outside / c.link)));
    EXPECT_TRUE(fs::is_symlink(in / c.inner));
    EXPECT_TRUE(fs::is_fifo(in / c.fifo));
    EXPECT_TRUE(fs::is_directory(in / c.folder));
    EXPECT_EQ(logged(in / c.link), 1);
    EXPECT_EQ(logged(in / c.inner), 1);
    EXPECT_EQ(logged(in / c.fifo), 1);
    EXPECT_EQ(logged(in / c.folder), 0);
    // The plain file alone was stored (a recursive walk also takes the real file a link named).
    const bool recursive = unit.starts_with("link folder") || unit.starts_with("order folder") ||
                           unit.starts_with("result import");
    EXPECT_EQ(stored, recursive ? 2 : 1);
    if (!recursive) EXPECT_TRUE(fs::exists(in / "kept" / c.inner));
}

INSTANTIATE_TEST_SUITE_P(Units, FolderWalk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Unit" + std::to_string(info.index); });

} // namespace
