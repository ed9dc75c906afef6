#include "main/foundation/SystemQueries.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;

namespace qz {
namespace fs = std::filesystem;

namespace {
void FakeProcess(const fs::path& proc, int pid, const std::string& exe, const std::string& cmdline)
{
    fs::path dir = proc / std::to_string(pid);
    fs::create_directories(dir);
    fs::create_symlink(exe, dir / "exe");
    ASSERT_TRUE(WriteFileAtomic(dir / "cmdline", cmdline));
}
} // namespace

TEST(SystemQueries, FoldersAndUser)
{
    test::TempDataDir dir;
    EXPECT_EQ(SpecialFolderGet(1), dir.root());
    EXPECT_EQ(DefaultDataFolder(), dir.root() / "QZ_Varnet");
    EXPECT_EQ(SpecialFolderGet(2), fs::path());
    EXPECT_FALSE(LoginUserGet().empty());
}

TEST(SystemQueries, SerialPortsFromSysfsAndById)
{
    test::TempDataDir dir;
    fs::path root = dir.root();
    std::string port = "1";
    EXPECT_EQ(ComPortList(port, root), 0);
    EXPECT_EQ(port, "1");  // nothing found: unchanged

    for (const char* tty : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "tty0"}) fs::create_directories(root / "sys/class/tty" / tty);
    for (const char* tty : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0"}) fs::create_directories(root / "sys/class/tty" / tty / "device");
    ASSERT_TRUE(WriteFileAtomic(root / "sys/class/tty/ttyS0/type", "0\n"));   // no UART behind it
    ASSERT_TRUE(WriteFileAtomic(root / "sys/class/tty/ttyS1/type", "4\n"));
    ASSERT_TRUE(WriteFileAtomic(root / "sys/class/tty/ttyS2/type", "4\n"));
    ASSERT_TRUE(WriteFileAtomic(root / "sys/class/tty/ttyS10/type", "4\n"));
    // As sysfs has them: a class entry is a link to its device's folder (a modem-class adapter here).
    fs::create_directories(root / "sys/devices/usb1/tty/ttyACM0/device");
    fs::create_directory_symlink(root / "sys/devices/usb1/tty/ttyACM0", root / "sys/class/tty/ttyACM0");
    EXPECT_EQ(SerialPortList(root),
              (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyUSB0"}));
    ComPortList(port, root);
    EXPECT_EQ(port, "2");

    fs::create_directories(root / "dev/serial/by-id");
    fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(SerialPortList(root).front(), "/dev/ttyUSB0");
    ComPortList(port, root);
    EXPECT_EQ(port, "/dev/ttyUSB0");
}

TEST(SystemQueries, SlotPortValueAndDeviceBothWays)
{
    struct Case { const char* device; const char* value; };
    for (const Case& c : std::initializer_list<Case>{{"/dev/ttyS0", "1"}, {"/dev/ttyS9", "10"},
                                                    {"/dev/pts/7", "/dev/pts/7"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
                                                    {"/dev/ttySx", "/dev/ttySx"}, {"", ""}}) {
        EXPECT_EQ(SlotPortValue(c.device), c.value) << c.device;
        EXPECT_EQ(SlotPortDevice(c.value), c.device) << c.value;
    }
    EXPECT_EQ(SlotPortDevice("0"), "");   // no port chosen
}

TEST(SystemQueries, HelperAndCaptureProgramsOfThisUserAndDataFolder)
{
    test::TempDataDir dir;
    fs::path proc = dir.root() / "proc";
    FakeProcess(proc, 100, "/usr/sbin/HTTPD", "HTTPD");
    EXPECT_EQ(ProcessCheck(2, proc), 0);  // the name's case counts
    FakeProcess(proc, 101, "/usr/sbin/httpd (deleted)", "httpd");
    EXPECT_EQ(ProcessCheck(2, proc), 1);
    EXPECT_EQ(ProcessCheck(1, proc), 0);
    EXPECT_EQ(ProcessCheck(4, proc), 0);

    std::string folder = "/home/u/.local/share/QZ_Varnet";
    // More than eleven capture programs: every one is listed.
    for (int i = 0; i < 12; ++i)
        FakeProcess(proc, 200 + i, i % 2 ? "/opt/qz/Ostrel2" : "/opt/qz/Ostrel",
                    "Ostrel\0/2360=1="s + folder + "=0=0=0=\0"s);
    FakeProcess(proc, 300, "/opt/qz/Ostrel", "Ostrel\0/2360=1=/other/QZ_Varnet=0\0"s);
    FakeProcess(proc, 301, "/opt/qz/OstrelX", "OstrelX\0/2360=1="s + folder + "\0"s);
    FakeProcess(proc, 302, "/opt/qz/Ostrel3", "Ostrel3\0"s + folder + "/\0"s);
    auto pids = OstrelPidList(folder + "/", proc);
    ASSERT_EQ(pids.size(), 13u);
    EXPECT_EQ(pids.front(), 200);
    EXPECT_EQ(pids.back(), 302);
    EXPECT_TRUE(OstrelPidList(dir.root() / "none", proc).empty());

    // One that ended while being listed: its command line no longer reads. It is passed over.
    fs::create_directories(proc / "303");
    fs::create_symlink("/opt/qz/Ostrel", proc / "303" / "exe");
    fs::create_directories(proc / "303" / "cmdline");
    EXPECT_EQ(OstrelPidList(folder, proc).size(), 13u);
}

TEST(SystemQueries, ProcessEndCheckFollowsAChild)
{
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        _exit(read(release[0], &c, 1) == 1 ? 0 : 1);
    }
    EXPECT_EQ(ProcessEndCheck(child), 0);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int ended = 0;
    for (int i = 0; i < 10000 && !ended; ++i) {
        ended = ProcessEndCheck(child);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(ProcessEndCheck(child), 1);  // reaped, gone: still ended
    EXPECT_EQ(ProcessEndCheck(getpid()), 0);
    close(release[0]);
    close(release[1]);
}

} // namespace qz
