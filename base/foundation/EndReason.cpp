#include "base/foundation/EndReason.h"

namespace qz {
namespace {
constexpr std::string_view kMark = "QZ_END_REASON: ";
} // namespace

void WriteEndReason(std::FILE* out, std::string_view reason)
{
    std::string line(kMark);
    for (char c : reason) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

std::optional<std::string> EndReasonOf(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, kMark.size()) != kMark) return std::nullopt;
    return std::string(line.substr(kMark.size()));
}

} // namespace qz
