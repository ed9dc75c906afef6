#include "capture/common/BlockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Cp932Singles.h"
#include "base/foundation/TextCodec.h"

namespace fs = std::filesystem;

namespace qz::capture {

fs::path BlockFilePath(const fs::path& folder, std::string_view name, std::string_view n,
                       std::string_view extension) {
    return folder / (std::string(name) + "_" + std::string(n) + "." + std::string(extension));
}

bool RecordFileWrite(const fs::path& folder, std::string_view name, std::string_view n, std::string_view text) {
    return qz::WriteFileAtomic(BlockFilePath(folder, name, n, "txt"), qz::ToCp932(text) + "\r\n");
}

bool RecordFileWrite2(const fs::path& folder, std::string_view name, std::string_view n, std::string_view text) {
    return RecordFileWrite(folder, name, n, text);
}

bool RecordFileWriteDat(const fs::path& folder, std::string_view name, std::string_view n,
                        std::string_view bytes) {
    return qz::WriteFileAtomic(BlockFilePath(folder, name, n, "dat"), bytes);
}

int HexDigitValue(std::string_view digit) {
    static constexpr std::array<std::string_view, 16> kHex = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                             "8", "9", "A", "B", "C", "D", "E", "F"};
    for (std::size_t i = 0; i < kHex.size(); ++i)
        if (kHex[i] == digit) return static_cast<int>(i);
    return 0;
}

int HexByteValue(std::string_view text) {
    if (text.empty()) return 0;
    return 16 * HexDigitValue(text.substr(0, 1)) + HexDigitValue(text.substr(text.size() - 1, 1));
}

int HexWordValue(std::string_view low, std::string_view high) {
    return 256 * HexByteValue(high) + HexByteValue(low);
}

namespace {
int MonthIndex(std::string_view month) {
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (kMonths[i] == month) return static_cast<int>(i) + 1;
    return 0;
}
std::string TwoDigits(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::string MonthToNumber(std::string_view month) {
    const int m = MonthIndex(month);
    return m ? TwoDigits(m) : "  ";
}

std::string MonthDateEdit(std::string_view month) {
    const int m = MonthIndex(month);
    return m ? TwoDigits(m) : "";
}

std::string StrUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string NumericPart(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out;
    bool lastDigit = false;
    for (char c : text) {
        if (IsDigit(c)) {
            out += c;
            lastDigit = true;
        } else if (c == '.') {
            if (lastDigit) out += c;
            lastDigit = false;
        } else if (c == '-' || c == ':') {
            out += c;
        } else {
            break;
        }
    }
    return out;
}

std::string UnitPart(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsDigit(text[i]) && text[i] != '.' && text[i] != '-') return std::string(text.substr(i));
    return "";
}

namespace {

// The whole characters of CP932 `bytes` that lie within bytes [from, end): a double-byte character
// that the window cuts through is left out, never turned into half a character.
std::string WholeCharacters(std::string_view bytes, std::size_t from, std::size_t end) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < end;) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const std::size_t width = qz::cp932::IsLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
        if (i >= from && i + width <= end) out.append(bytes.substr(i, width));
        i += width;
    }
    return qz::FromCp932(out);
}

} // namespace

std::string AnsiMid(std::string_view text, int start, int length) {
    const std::string bytes = qz::ToCp932(text);
    if (start < 1 || static_cast<std::size_t>(start) > bytes.size()) return "";
    const std::size_t from = static_cast<std::size_t>(start - 1);
    const std::size_t end = length < 0 ? bytes.size() : std::min(bytes.size(), from + static_cast<std::size_t>(length));
    return WholeCharacters(bytes, from, end);
}

std::string AnsiRight(std::string_view text, int count) {
    const std::string bytes = qz::ToCp932(text);
    if (count <= 0) return "";
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(count));
    return WholeCharacters(bytes, bytes.size() - n, bytes.size());
}

} // namespace qz::capture
