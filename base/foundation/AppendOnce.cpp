#include "base/foundation/AppendOnce.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qz {

namespace fs = std::filesystem;

std::optional<std::uintmax_t> AppendPlace(const fs::path& file)
{
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (st.type() == fs::file_type::not_found)
        return 0;
    if (ec || st.type() != fs::file_type::regular)
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return std::nullopt;
    return size;
}

std::string StillToAppend(const fs::path& file, std::string_view bytes, std::uintmax_t at)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size <= at)
        return std::string(bytes);
    std::ifstream in(file, std::ios::binary);
    std::string there(static_cast<std::size_t>(std::min<std::uintmax_t>(size - at, bytes.size())), '\0');
    if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(there.data(), static_cast<std::streamsize>(there.size())))
        return std::string(bytes);
    if (bytes.substr(0, there.size()) != there)
        return std::string(bytes);
    // All of them, or their beginning at the file's end: the rest of a write cut short.
    return std::string(bytes.substr(there.size()));
}

void KillPointForTests(const char* step)
{
    const char* at = std::getenv("QZ_TEST_KILL_AT");
    if (at && std::strcmp(at, step) == 0)
        std::raise(SIGKILL);
}

} // namespace qz
