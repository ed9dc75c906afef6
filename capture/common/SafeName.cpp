#include "capture/common/SafeName.h"

namespace qz::capture {

std::string SafeNamePart(std::string_view part, bool keepDot) {
    std::string out;
    out.reserve(part.size());
    for (char c : part) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '-' || c == '_' || c == '~' || (keepDot && c == '.' && !out.empty());
        out += ok ? c : '_';
    }
    return out;
}

std::string SafeNameText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    for (std::size_t at; (at = out.find("..")) != std::string::npos;) out.erase(at, 2);
    return out;
}

std::string ZeroPad(std::string_view text, std::size_t width) {
    if (text.empty() || text.size() >= width) return std::string(text);
    for (char c : text)
        if (c < '0' || c > '9') return std::string(text);
    return std::string(width - text.size(), '0') + std::string(text);
}

} // namespace qz::capture
