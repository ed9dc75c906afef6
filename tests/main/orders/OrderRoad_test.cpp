// QZ_Varnet started offscreen with a slot whose order link reads order-product files: the order
// file is stored at a tick, and a result file of that slot carrying the label number then takes
// the order's number and patient into its header.
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/QueryText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; it is handed to posix_spawn below, so the child
// sees what setenv has put there by then.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using qz::test::WaitFor;

constexpr auto Query = &qz::test::QueryText;

std::string Log(const fs::path& data)
{
    std::string bytes;
    qz::ReadFileBytes(data / "QZ_Varnet.log", bytes);
    return qz::FromCp932(bytes);
}

} // namespace

TEST(OrderRoad, AnOrderFileMeetsTheResultThatCarriesItsLabelNumber)
{
    qz::test::TempDataDir dir;
    const fs::path data = dir.dataFolder();
    const fs::path in = dir.root() / "orders";
    fs::create_directories(data);
    fs::create_directories(in);
    qz::WriteFileAtomic(data / "QZ_Varnet.ini",
                        qz::ToCp932("[User]\r\nMCCnt=1\r\nAppPath=" + data.string() +
                                    "\r\n[MC1]\r\nMcd=1900\r\nName=血球\r\nConnect=0\r\nIDEntry=0\r\nOrderPT=8"
                                    "\r\nOrderPath=" + in.string() + "\r\n"));
    // The label number has leading zeros here and T_ORDER keeps them as 00042, while the result
    // file further down carries plain 42; the two still have to meet.
    qz::WriteFileAtomic(in / "o.labo",
                        qz::ToCp932("Date:2026/12/16,barcode:00042,orderNo:ORD1,ID:P777,よみ:カナ,名前:名前,sex:M,"
                                    "Age:3\r\nWBC,,,,,,,1900\r\n"));

    std::string program = (qz::test::BinDir() / "QZ_Varnet").string();
    char* argv[] = {program.data(), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    // posix_spawn returns an error number, 0 on success. The test must stop here on failure: pid
    // would still be -1, and kill(-1, SIGTERM) signals every process the user may signal. After
    // this line only EXPECT checks are used, so a failed one still reaches the clean-up of the
    // child.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);

    const fs::path orders = data / "QZ_Varnet2.hvm";
    // The file's disappearance is the only signal waited for, so the query right after it relies
    // on the order row being stored before the file is removed.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(in / "o.labo"); })) << Log(data);
    EXPECT_EQ(Query(orders, "SELECT ORDERCD || '|' || KANJYAINFO || '|' || KENSAKIKICD FROM T_ORDER"), "ORD1|00042|1900");

    // The result is dropped only now, with the order already in its table, so that there is an
    // order to take the number and patient from.
    fs::create_directories(data / "QZ_CommOut");
    qz::WriteFileAtomic(data / "QZ_CommOut" / "1900-1-2026121610150000001~QZB.csv",
                        "20261216,101500,,42,1900,CBC,000001,WBC,WBC,5.2\r\n");
    const fs::path results = data / "QZ_Varnet.hvm";
    EXPECT_TRUE(WaitFor([&] {
        return !Query(results, "SELECT KEYNO FROM T_KENSAHEAD WHERE KENSAKIKICD = '1900' AND STATUS = '20'").empty();
    })) << Log(data);
    EXPECT_EQ(Query(results, "SELECT KOMOKU04 || '|' || KANJYAID FROM T_KENSAHEAD WHERE KENSAKIKICD = '1900'"),
              "ORD1|P777");

    kill(pid, SIGTERM);
    int status = 0;
    // WNOHANG lets the wait time out. A child that ignores SIGTERM is killed, and the blocking
    // waitpid then reaps it so that no zombie stays.
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}
