#include "capture/common/RecordGate.h"

namespace qz::capture {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr char kEot = '\x04';
constexpr char kEnq = '\x05';
constexpr char kEtb = '\x17';

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Letter(char c) { return Upper(c) || (c >= 'a' && c <= 'z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Where a frame's text begins: after an STX near the start (a receiver's prefix or the checksum of
// the frame before may stand in front of it) and its frame number; npos without an STX there.
std::size_t FrameStart(std::string_view bytes)
{
    const std::size_t stx = bytes.substr(0, 4).find(kStx);
    if (stx == std::string_view::npos)
        return stx;
    std::size_t at = stx + 1;
    if (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '7')
        ++at;
    return at;
}

// The record goes on in the next frame: an ETB with no ETX after it.
bool EndsAtEtb(std::string_view bytes)
{
    const std::size_t etb = bytes.rfind(kEtb);
    return etb != std::string_view::npos && bytes.find(kEtx, etb) == std::string_view::npos;
}

int AstmLevel(char type)
{
    switch (type) {
    case 'H':
    case 'L':
        return 0;
    case 'P':
    case 'Q':
        return 1;
    case 'O':
        return 2;
    case 'R':
        return 3;
    default:
        return kHangs;
    }
}

int Hl7Level(std::string_view name)
{
    if (name == "MSH" || name == "BHS" || name == "FHS" || name == "BTS" || name == "FTS")
        return 0;
    if (name == "PID")
        return 1;
    if (name == "ORC")
        return 2;
    if (name == "OBR" || name == "SPM")
        return 3;
    if (name == "OBX")
        return 4;
    return kHangs;
}

} // namespace

int RecordLevel(std::string_view bytes)
{
    std::size_t at = FrameStart(bytes);
    if (at == std::string_view::npos) {
        at = 0;
        while (at < bytes.size() && (bytes[at] == '\x0b' || bytes[at] == '\x1c' || bytes[at] == '\r' || bytes[at] == '\n'))
            ++at;
    }
    const std::size_t bar = bytes.find('|', at);
    if (bar == std::string_view::npos)
        return kNoRecord;
    const std::string_view first = bytes.substr(at, bar - at);
    if (first.size() == 1 && Letter(first[0]))
        return AstmLevel(static_cast<char>(first[0] & ~0x20));
    if (first.size() == 2 && Digit(first[0]) && Letter(first[1]))
        return AstmLevel(static_cast<char>(first[1] & ~0x20)); // a frame number without its STX
    if (first.size() == 3 && Upper(first[0]) && (Upper(first[1]) || Digit(first[1])) &&
        (Upper(first[2]) || Digit(first[2])))
        return Hl7Level(first);
    return kNoRecord;
}

int RecordGate::LevelOf(std::string_view bytes) const
{
    if (!lines_)
        return RecordLevel(bytes);
    std::size_t at = lines_->at;
    if (at == HeaderLines::kRecordStart) {
        at = FrameStart(bytes);
        if (at == std::string_view::npos)
            at = 0;
    }
    auto is = [&](std::string_view kind) {
        if (at == std::string_view::npos)
            return bytes.find(kind) != std::string_view::npos;
        return bytes.size() >= at + kind.size() && bytes.substr(at, kind.size()) == kind;
    };
    for (std::string_view kind : lines_->heads)
        if (is(kind))
            return 1;
    for (std::string_view kind : lines_->values)
        if (is(kind))
            return 2;
    const int level = RecordLevel(bytes);
    return level == kNoRecord && lines_->values.empty() ? 2 : level;
}

RecordGate::Fate RecordGate::Next(std::string_view bytes, bool decodes)
{
    lastRecord_ = false;
    if (!bytes.empty() && (bytes[0] == kEnq || bytes[0] == kEot)) {
        // A transmission begins or ends: nothing of the one before reaches into it.
        *this = RecordGate(lines_);
        return decodes ? Fate::Read : Fate::Refused;
    }
    if (continues_ && FrameStart(bytes) != std::string_view::npos) {
        // The next frame of a record cut at ETB: it shares the record's fate.
        lastRecord_ = true;
        continues_ = EndsAtEtb(bytes);
        if (recordGone_)
            return Fate::Taken;
        if (decodes)
            return Fate::Read;
        recordGone_ = true;
        if (held_ < 0)
            held_ = recordLevel_;
        return Fate::Refused;
    }
    const int level = LevelOf(bytes);
    if (level == kNoRecord) {
        // A frame tail keeps the record open for its next frame; any other line ends it.
        if (bytes.empty() || bytes[0] != kEtx)
            continues_ = false;
        // What stands between the records of a refused one (its frame tails) goes with them.
        if (held_ >= 0 && held_ < kHangs)
            return Fate::Taken;
        return decodes ? Fate::Read : Fate::Refused;
    }
    lastRecord_ = true;
    recordLevel_ = level;
    continues_ = EndsAtEtb(bytes);
    if (held_ >= 0 && level > held_) {
        recordGone_ = true;
        return Fate::Taken;
    }
    held_ = -1;
    recordGone_ = !decodes;
    if (decodes)
        return Fate::Read;
    held_ = level;
    return Fate::Refused;
}

} // namespace qz::capture
