#include "capture/common/FramedText.h"

namespace qz::capture {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr char kEtb = '\x17';

// Whether what follows `c` stands inside an E1381 frame, `inFrame` telling it of what came before.
bool InFrameAfter(char c, bool inFrame)
{
    if (c == kStx)
        return true;
    return inFrame && c != kEtx && c != kEtb;
}

} // namespace

std::string WithoutLineFeedsInFrames(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    bool inFrame = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        inFrame = InFrameAfter(c, inFrame);
        if (c == '\n' && inFrame) {
            // Next to the record's end it is the line end's; inside the record it stays.
            const char before = i > 0 ? bytes[i - 1] : '\0';
            const char after = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
            if (before == '\r' || after == '\r' || after == '\n' || after == kEtx || after == kEtb)
                continue;
        }
        out += c;
    }
    return out;
}

void ForEachFramedLine(std::string_view text, const std::function<void(std::string_view)>& visit)
{
    bool inFrame = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        inFrame = InFrameAfter(c, inFrame);
        if (c != '\r' && (c != '\n' || inFrame))
            continue;
        visit(text.substr(from, i - from));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    if (from < text.size())
        visit(text.substr(from));
}

} // namespace qz::capture
