#include "capture/parsers/spirometer/SpiroWords.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <charconv>
#include <system_error>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

WordBlock WordBlock::Load(const fs::path& path, std::size_t maxBytes)
{
    WordBlock b;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return b;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return b;
    if (size > maxBytes) {
        b.state_ = State::TooLarge;
        return b;
    }
    if (!ReadFileBytes(path, b.bytes_))
        return WordBlock{};
    // The file may have grown between the size check and the read.
    if (b.bytes_.size() > maxBytes) {
        b.bytes_.clear();
        b.state_ = State::TooLarge;
        return b;
    }
    b.state_ = State::Read;
    return b;
}

WordBlock WordBlock::FromBytes(std::string bytes)
{
    WordBlock b;
    b.bytes_ = std::move(bytes);
    b.state_ = State::Read;
    return b;
}

std::uint16_t WordBlock::At(std::size_t p) const
{
    const auto byte = [&](std::size_t i) -> unsigned {
        return i < bytes_.size() ? static_cast<unsigned char>(bytes_[i]) : 0u;
    };
    return static_cast<std::uint16_t>(byte(p) + 256u * byte(p + 1));
}

bool WriteHakeiFile(const fs::path& path, const WordBlock& block)
{
    // Written straight into one buffer: a block holds up to 100,000 words.
    const std::size_t n = block.Words();
    std::string text(n * 7, '\0');
    char* out = text.data();
    for (std::size_t k = 0; k < n; ++k) {
        out = std::to_chars(out, out + 5, block.Word(k)).ptr;
        *out++ = '\r';
        *out++ = '\n';
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return WriteFileAtomic(path, text);
}

std::string HI801ModeOf(std::string_view thirdBlock)
{
    const std::vector<std::string> fields = Split(thirdBlock, ',');
    for (std::size_t i = 1; i <= 4; ++i)
        if (i >= fields.size() || fields[i] != "0")
            return "H";
    return "B";
}

} // namespace qz::parsers::spirometer
