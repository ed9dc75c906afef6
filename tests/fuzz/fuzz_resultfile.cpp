// The result-file reader alone, without database or folder: the input's first byte picks the
// slot's instrument code, the rest is the bytes of one result file. The bytes are read as the
// import's first reading reads them and, decoded whole, as ParseResultFile reads the text; both
// must agree, and the parse must keep its own promises: no more lines counted than were given, a
// fault names the line it stopped at, and an error file says the same whatever follows its error
// line.
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/ResultFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace qz::mainwindow;

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// The lines as the reader splits them: at LF, with a last line that has no end counted too.
int LinesGiven(std::string_view text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The end of the first line that begins with "ERROR" (past its LF), or npos.
std::size_t AfterErrorLine(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        if (text.substr(pos).starts_with("ERROR")) return next;
        pos = next;
    }
    return std::string_view::npos;
}

bool SameWorkingValues(const ParsedResultFile& a, const ParsedResultFile& b)
{
    return a.lineCount == b.lineCount && a.ymd == b.ymd && a.hms == b.hms && a.entryKey == b.entryKey &&
           a.kanjyaId == b.kanjyaId && a.kikiCd == b.kikiCd && a.extra27 == b.extra27 && a.extra28 == b.extra28 &&
           a.error == b.error && a.errText == b.errText && a.errCode == b.errCode && a.errName == b.errName &&
           a.fault == b.fault;
}

bool DigitsOnly(std::string_view s, std::size_t n)
{
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view slotCode = data[0] % 2 ? "2360" : "1900";
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    ParsedResultFile first;
    const bool decoded = ReadResultBytes(bytes, slotCode, first);
    const std::optional<std::string> text = qz::FromCp932Strict(bytes);
    Check(decoded == text.has_value());  // a block at a time decodes as the whole file does
    if (!text) return 0;

    const ParsedResultFile p = ParseResultFile(*text, slotCode);
    // The first reading, which goes on past the end, keeps what the parse keeps and line 0.
    Check(SameWorkingValues(first, p));
    for (int k = 0; k < 30; ++k) Check(first.data.at(0, k) == p.data.at(0, k));

    Check(p.lineCount <= LinesGiven(*text));
    Check(p.data.lineCount() <= p.lineCount);
    const std::size_t kept = slotCode == "2360" ? 28 : 26;
    for (int i = 0; i < p.data.lineCount(); ++i) Check(p.data.at(i, static_cast<int>(kept)).empty());
    Check(!(p.error && !p.fault.empty()));

    if (!p.fault.empty()) {
        const std::string at = std::to_string(p.lineCount + 1) + "行目 ";
        Check(p.fault == at + "制御文字" || p.fault == at + "日付不正" || p.fault == at + "機器コード不正");
    } else if (p.error) {
        Check(p.errText.starts_with("ERROR") && p.ymd.empty() && p.kikiCd.empty());
        // Nothing after the error line counts.
        const std::size_t end = AfterErrorLine(*text);
        Check(end != std::string_view::npos);
        Check(SameWorkingValues(ParseResultFile(text->substr(0, end), slotCode), p));
    } else if (p.lineCount > 0) {
        // A sound file's working date is eight digits and its instrument code four.
        Check(DigitsOnly(p.ymd, 8) && DigitsOnly(p.kikiCd, 4));
    }
    return 0;
}
