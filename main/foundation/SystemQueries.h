#pragma once
// Facts the main program asks of the system: the per-user data folder, the login name, the
// serial ports, whether certain helper programs run, the capture programs of this user and data
// folder, and whether a process has ended. Roots are parameters so tests can use a fake tree.
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qz {

// Index 1 (the only one the program asks for): the per-user application-data folder,
// $XDG_DATA_HOME or ~/.local/share. Other indexes have no folder here and give "".
std::filesystem::path SpecialFolderGet(int index);
// The data folder of an installation: SpecialFolderGet(1)/QZ_Varnet.
std::filesystem::path DefaultDataFolder();
// Login name of the user the program runs as (blanks around it removed).
std::string LoginUserGet();

// Serial devices: adapters under /dev/serial/by-id (resolved to their device) first, then the
// tty devices of /sys/class/tty that stand for real hardware (a ttyS without a UART is left out).
std::vector<std::string> SerialPortList(const std::filesystem::path& root = "/");
// Sets `port` to the first serial port as a slot's `Port` value: "n" for /dev/ttyS<n-1>, else the
// device path. `port` keeps its value when there is none. Returns 0.
int ComPortList(std::string& port, const std::filesystem::path& root = "/");
// A slot's `Port` value for a device: "n" for /dev/ttyS<n-1>, the device path itself otherwise
// (a typed path such as a pseudo-terminal is kept); "" for "".
std::string SlotPortValue(std::string_view device);
// The device a `Port` value names: /dev/ttyS<n-1> for a number n of 1 or more, the value itself
// when it is no number, "" for "" and for numbers below 1.
std::string SlotPortDevice(std::string_view value);

// 1 when a process of this user of that kind runs: 1 the interpreter of the local web pages
// (program name beginning "Perl"/"perl"), 2 the web server ("Apache"/"apache"/"httpd"), 3 the
// image editor ("PictBear"); else 0. Names compared with their case.
int ProcessCheck(int kind, const std::filesystem::path& procRoot = "/proc");
// Process IDs of the running capture programs (Ostrel, Ostrel2, Ostrel3) of this user whose
// command line names `dataFolder`. Any number of them.
std::vector<pid_t> OstrelPidList(const std::filesystem::path& dataFolder,
                                 const std::filesystem::path& procRoot = "/proc");
// 1 when the process has ended (or was never there), 0 while it runs. A child of this program
// that has ended is reaped.
int ProcessEndCheck(pid_t pid);

} // namespace qz
