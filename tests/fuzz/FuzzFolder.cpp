/*
 * A function-local static makes the folder on the first call, and every call clears its contents,
 * so an earlier path stays usable but its files do not.
 */
#include "tests/fuzz/FuzzFolder.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qz::fuzz {
namespace {

struct Scratch {
    std::filesystem::path path;
    Scratch()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzfuzz-XXXXXX").string();
        // mkdtemp writes the final name into tmpl itself, so path is copied only after it
        // succeeds.
        if (::mkdtemp(tmpl.data())) path = tmpl;
        else std::abort();
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

std::filesystem::path FreshFolder()
{
    static Scratch scratch;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch.path, ec)) std::filesystem::remove_all(e.path(), ec);
    return scratch.path;
}

} // namespace qz::fuzz
