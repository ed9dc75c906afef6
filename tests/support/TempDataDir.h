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

// Path of a file below tests/fixtures.
std::filesystem::path Fixture(const std::string& relative);
// Folder of the built programs (QZ_Varnet, Ostrel, ...).
std::filesystem::path BinDir();

} // namespace qz::test
