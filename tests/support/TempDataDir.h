#pragma once
// Gives a test its own data folder: a fresh temporary XDG_DATA_HOME that is removed afterwards.
#include <filesystem>
#include <string>

namespace qz::test {

class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    // The temporary XDG_DATA_HOME.
    const std::filesystem::path& root() const { return root_; }
    // The program's data folder below it (not created).
    std::filesystem::path dataFolder() const { return root_ / "QZ_Varnet"; }

private:
    std::filesystem::path root_;
    std::string oldXdg_;
    bool hadXdg_ = false;
};

// Sets TMPDIR to the machine's memory file system when it is not set and that one has room, so
// that the tests' data folders stand in memory: every capture and import makes its files durable
// before it answers or removes its input, which on a disk is most of a test's time, and no test
// can tell what a power cut would leave anyway. Called by the tests' mains before any test runs.
void PreferMemoryTemporaryFolder();
// A folder on another file system than the temporary folder's, for the tests of a move across
// file systems: the memory file system, or the disk when the temporary folder is in memory. Empty
// where the machine has no second one.
std::filesystem::path OtherFileSystemFolder();

// Path of a file below tests/fixtures.
std::filesystem::path Fixture(const std::string& relative);
// Folder of the built programs (QZ_Varnet, Ostrel, ...).
std::filesystem::path BinDir();

} // namespace qz::test
