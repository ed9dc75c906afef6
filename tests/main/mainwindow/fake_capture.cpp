// Stands in for a capture program in the main window's tests: writes its arguments, one per line,
// to $QZ_FAKE_CAPTURE_LOG and waits until it is told to stop (or exits at once when
// $QZ_FAKE_CAPTURE_EXIT is set).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("QZ_FAKE_CAPTURE_LOG")) {
        std::ofstream out(path, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
        out << "--\n";
    }
    if (std::getenv("QZ_FAKE_CAPTURE_EXIT")) return 0;
    for (int i = 0; i < 600; ++i) ::sleep(1);  // bounded: never outlives a test run by long
    return 0;
}
