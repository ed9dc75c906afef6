/*
 * Answers questions about the user, the serial ports and running processes from the environment,
 * the password database, /dev, /sys and /proc. The process queries ProcessCheck and OstrelPidList
 * share one scan, OwnProcesses, and filter its result by program name, the latter also by command
 * line. Ports are listed as device paths, and SlotPortValue and SlotPortDevice convert between
 * such a path and the one-based number a slot stores. File system errors end a scan or skip an
 * entry instead of throwing.
 */
#include "main/foundation/SystemQueries.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz {
namespace {

// A process can end between being listed and being read: its files then fail to read (ESRCH).
// That reads as nothing, never as an exception.
std::string ReadSmall(const fs::path& p)
{
    std::string s;
    if (!ReadFileBytes(p, s)) s.clear();
    return s;
}

bool IsPid(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Proc {
    pid_t pid;
    std::string program;  // base name of the executable
    fs::path dir;
};

// Processes of this user whose program can be named; others' are not readable and never count.
std::vector<Proc> OwnProcesses(const fs::path& procRoot)
{
    std::vector<Proc> out;
    std::error_code ec;
    uid_t me = ::geteuid();
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; the all-digit names are the
        // processes.
        if (!IsPid(name)) continue;
        struct stat st {};
        // The owner of the /proc entry stands for the owner of the process. One that ended since
        // the listing fails stat and is skipped.
        if (::stat(it->path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::error_code lec;
        fs::path exe = fs::read_symlink(it->path() / "exe", lec);
        if (lec) continue;
        std::string program = exe.filename().string();
        // Linux adds this 10-character suffix once the executable file has been removed or
        // replaced while the program runs. Without the cut, "Ostrel (deleted)" would not equal
        // "Ostrel" in OstrelPidList.
        if (program.ends_with(" (deleted)")) program.resize(program.size() - 10);
        out.push_back({static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)), program, it->path()});
    }
    std::sort(out.begin(), out.end(), [](const Proc& a, const Proc& b) { return a.pid < b.pid; });
    return out;
}

std::string WithoutTrailingSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The capture programs' command tail is "/" and fields joined by "="; the data folder is one of
// the fields. A plain argument equal to the folder counts too.
bool NamesFolder(const std::string& cmdline, const std::string& folder)
{
    // Arguments in a /proc cmdline are separated by NUL bytes. For the folder "/data/qz", the
    // argument "/1=/data/qz/=2" loses its first slash and splits into "1", "/data/qz/" and "2";
    // the second field matches once its trailing slash is gone.
    size_t start = 0;
    while (start < cmdline.size()) {
        size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        std::string arg = cmdline.substr(start, end - start);
        if (WithoutTrailingSlash(arg) == folder) return true;
        std::string_view tail = arg;
        if (tail.starts_with("/")) tail.remove_prefix(1);
        for (const std::string& field : Split(tail, '='))
            if (WithoutTrailingSlash(Trim(field)) == folder) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

fs::path SpecialFolderGet(int index)
{
    if (index != 1) return {};
    // A relative XDG_DATA_HOME is ignored, and the home folder is used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (passwd* pw = ::getpwuid(::geteuid())) home = pw->pw_dir;
    }
    return home ? fs::path(home) / ".local" / "share" : fs::path();
}

fs::path DefaultDataFolder()
{
    fs::path base = SpecialFolderGet(1);
    // An empty base stays empty; appending to it would give a relative path that depends on the
    // working directory.
    return base.empty() ? base : base / "QZ_Varnet";
}

std::string LoginUserGet()
{
    passwd pw {};
    passwd* result = nullptr;
    std::vector<char> buf(4096);
    // getpwuid_r also returns 0 when the user has no entry, with result left null, so both are
    // tested. The name points into buf and is copied out by Trim before buf goes away.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result) return Trim(result->pw_name);
    if (const char* user = std::getenv("USER")) return Trim(user);
    return {};
}

std::vector<std::string> SerialPortList(const fs::path& root)
{
    std::vector<std::string> out;
    std::error_code ec;
    std::vector<fs::path> byId;
    for (fs::directory_iterator it(root / "dev/serial/by-id", ec), end; !ec && it != end; it.increment(ec))
        byId.push_back(it->path());
    // Directory order is unspecified; sorting by link name keeps the list, and so the port
    // ComPortList picks, the same from call to call.
    std::sort(byId.begin(), byId.end());
    for (const auto& link : byId) {
        std::error_code lec;
        fs::path target = fs::read_symlink(link, lec);
        if (lec) continue;
        // Report the device as /dev/<name>, the form the slots store.
        std::string dev = "/dev/" + target.filename().string();
        // Several links can lead to one device, which is listed once.
        if (std::find(out.begin(), out.end(), dev) == out.end()) out.push_back(dev);
    }
    std::vector<std::string> ttys;
    ec.clear();
    for (fs::directory_iterator it(root / "sys/class/tty", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code dec;
        if (!fs::exists(it->path() / "device", dec)) continue;  // virtual terminals and ptys have none
        // An unreadable type reads as empty, not as "0", so such a port stays in the list.
        if (name.starts_with("ttyS") && Trim(TrimWhite(ReadSmall(it->path() / "type"))) == "0") continue;
        ttys.push_back(name);
    }
    // ttyS2 before ttyS10.
    std::sort(ttys.begin(), ttys.end(), [](const std::string& a, const std::string& b) {
        // Length decides first, which gives numeric order within one prefix. Across prefixes it
        // also places ttyS10 (6 characters) before ttyUSB0 (7).
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& name : ttys) {
        std::string dev = "/dev/" + name;
        if (std::find(out.begin(), out.end(), dev) == out.end()) out.push_back(dev);
    }
    return out;
}

int ComPortList(std::string& port, const fs::path& root)
{
    auto ports = SerialPortList(root);
    if (ports.empty()) return 0;
    port = SlotPortValue(ports.front());
    return 0;
}

namespace {
// The limit of 8 digits keeps the strtol results and the +1 in SlotPortValue far from overflow. A
// longer run of digits counts as no number.
bool AllDigits(std::string_view s)
{
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
}
} // namespace

// "/dev/ttyS0" gives "1" and "/dev/ttyS4" gives "5"; "/dev/ttyUSB0" and a bare "/dev/ttyS" come
// back unchanged.
std::string SlotPortValue(std::string_view device)
{
    constexpr std::string_view prefix = "/dev/ttyS";
    if (device.starts_with(prefix) && AllDigits(device.substr(prefix.size())))
        return std::to_string(std::strtol(std::string(device.substr(prefix.size())).c_str(), nullptr, 10) + 1);
    return std::string(device);
}

std::string SlotPortDevice(std::string_view value)
{
    if (!AllDigits(value)) return std::string(value);
    long n = std::strtol(std::string(value).c_str(), nullptr, 10);
    return n >= 1 ? "/dev/ttyS" + std::to_string(n - 1) : std::string();
}

// Prefixes are compared, so a versioned name such as "perl5.36" counts as kind 1. An unknown kind
// returns 0 without scanning.
int ProcessCheck(int kind, const fs::path& procRoot)
{
    std::vector<std::string_view> prefixes;
    switch (kind) {
    case 1: prefixes = {"Perl", "perl"}; break;
    case 2: prefixes = {"Apache", "apache", "httpd"}; break;
    case 3: prefixes = {"PictBear"}; break;
    default: return 0;
    }
    for (const Proc& p : OwnProcesses(procRoot))
        for (std::string_view prefix : prefixes)
            if (p.program.starts_with(prefix)) return 1;
    return 0;
}

std::vector<pid_t> OstrelPidList(const fs::path& dataFolder, const fs::path& procRoot)
{
    std::vector<pid_t> out;
    // Normalised so that "/data/x/../qz/" compares as "/data/qz"; the arguments of the processes
    // lose only blanks and trailing slashes.
    std::string folder = WithoutTrailingSlash(dataFolder.lexically_normal().string());
    for (const Proc& p : OwnProcesses(procRoot)) {
        if (p.program != "Ostrel" && p.program != "Ostrel2" && p.program != "Ostrel3") continue;
        if (NamesFolder(ReadSmall(p.dir / "cmdline"), folder)) out.push_back(p.pid);
    }
    return out;
}

int ProcessEndCheck(pid_t pid)
{
    // Zero and negative values address process groups or any child in waitpid and kill, so waitpid
    // could reap an unrelated child.
    if (pid <= 0) return 1;
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return 1;   // our child, just ended (now reaped)
    if (r == 0) return 0;     // our child, still running
    // Not our child: it runs while it exists and is not a zombie.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return 1;
    std::string stat = ReadSmall(fs::path("/proc") / std::to_string(pid) / "stat");
    // The stat text reads "812 (name) Z ...", and the name may itself contain spaces and
    // parentheses. The last ")" therefore ends it, and the state letter stands two characters
    // further on. An unreadable file gives no ")" and the process counts as running.
    size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return 1;
    return 0;
}

} // namespace qz
