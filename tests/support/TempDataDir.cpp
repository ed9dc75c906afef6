#include "tests/support/TempDataDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace qz::test {

TempDataDir::TempDataDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qz-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        hadXdg_ = true;
        oldXdg_ = old;
    }
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
}

TempDataDir::~TempDataDir()
{
    if (hadXdg_) setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path Fixture(const std::string& relative)
{
    return std::filesystem::path(QZ_FIXTURES_DIR) / relative;
}

std::filesystem::path BinDir()
{
    if (const char* env = std::getenv("QZ_BIN_DIR")) return env;
    return QZ_BIN_DIR;
}

} // namespace qz::test
