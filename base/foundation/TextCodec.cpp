#include "base/foundation/TextCodec.h"

#include "base/foundation/ByteScan.h"
#include "base/foundation/Cp932Singles.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace qz {
namespace {

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() { if (ok()) iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
private:
    iconv_t cd_;
};

// Shared loop: converts as much as possible; on an invalid or unrepresentable sequence either
// fails (strict) or appends `replacement` and skips `skipBytes` input bytes.
// Opening a conversion loads and looks up the character set tables: each thread keeps the
// handles it opened (one per pair of codes, a handful in all) and resets them before each use.
IconvHandle* CachedHandle(const char* to, const char* from)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<IconvHandle>> handles;
    auto& h = handles[{to, from}];
    if (!h) h = std::make_unique<IconvHandle>(to, from);
    if (!h->ok()) {
        handles.erase({to, from});  // a name iconv does not know is not kept: names from input are many
        return nullptr;
    }
    iconv(h->get(), nullptr, nullptr, nullptr, nullptr);
    return h.get();
}

std::optional<std::string> Run(std::string_view in, const char* from, const char* to,
                               const char* replacement, std::size_t* failedAt = nullptr)
{
    IconvHandle* handle = CachedHandle(to, from);
    if (!handle) return std::nullopt;
    IconvHandle& h = *handle;
    std::string out;
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (true) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t rc = srcLeft ? iconv(h.get(), &src, &srcLeft, &dst, &dstLeft)
                            : iconv(h.get(), nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc != static_cast<size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush shift state (stateful encodings such as ISO-2022-JP).
                dst = buf; dstLeft = sizeof buf;
                iconv(h.get(), nullptr, nullptr, &dst, &dstLeft);
                out.append(buf, static_cast<size_t>(dst - buf));
                return out;
            }
            continue;
        }
        if (errno == E2BIG) continue;
        if (!replacement) {
            if (failedAt) *failedAt = static_cast<std::size_t>(src - in.data());
            return std::nullopt;
        }
        // EILSEQ or EINVAL (truncated sequence at the end): replace one input unit and go on.
        out += replacement;
        // Skip one UTF-8 sequence when the input is UTF-8, else one byte. Only the continuation
        // bytes that are there belong to it: a stray lead byte (text that was never UTF-8) must not
        // take the commas or line ends after it along.
        size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            unsigned char c = static_cast<unsigned char>(*src);
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            while (skip < length && skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
        src += skip;
        srcLeft -= skip;
    }
}

// ASCII reads the same in CP932 and in UTF-8 (0x00-0x7F stand for themselves both ways), so plain
// ASCII text, most of what settings and result files hold, needs no conversion. A settings file of
// a million short keys is decoded key by key; this keeps its load within a start's time.
bool IsAscii(std::string_view bytes) { return bytescan::IsAscii(bytes); }

} // namespace

std::optional<std::string> ConvertText(std::string_view bytes, const char* fromCode, const char* toCode)
{
    return Run(bytes, fromCode, toCode, nullptr);
}

namespace {

// Each character of code page 932 as iconv reads and writes it, asked of iconv once a block is first
// met, so that a large input is converted by looking up instead of by a conversion call a field.
// An entry of length 0 is a code the tables cannot answer (a byte pair that is no character, a code
// point CP932 has no bytes for): text holding one takes the whole conversion, which reports or
// replaces it. CP932 knows no shift state, so a text converts as its characters do one by one.
struct Code {
    unsigned char length = 0;
    char bytes[3] = {};
};

class Cp932Tables {
public:
    static const Cp932Tables& Get()
    {
        static const Cp932Tables tables;
        return tables;
    }

    // The character a lone byte that is no lead byte reads as (the Windows singles included).
    const Code& Single(unsigned char b) const { return singles_[b]; }

    // The character that lead byte `lead` and `trail` read as.
    const Code& Pair(unsigned char lead, unsigned char trail) const
    {
        // Asked for every character of a large text: a row filled once is taken without the call.
        if (!leadFilled_[lead].load(std::memory_order_acquire)) {
            std::call_once(leadOnce_[lead], [&] { FillLead(lead); });
            leadFilled_[lead].store(true, std::memory_order_release);
        }
        return pairs_[lead][trail];
    }

    // The bytes of code point `cp` of the basic plane (the Windows singles included).
    const Code& Bytes(char32_t cp) const
    {
        const std::size_t block = cp >> 8;
        if (!blockFilled_[block].load(std::memory_order_acquire)) {
            std::call_once(blockOnce_[block], [&] { FillBlock(block); });
            blockFilled_[block].store(true, std::memory_order_release);
        }
        return codes_[cp];
    }

private:
    Cp932Tables()
    {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            if (cp932::IsLeadByte(byte)) continue;
            if (const cp932::WindowsSingle* s = cp932::SingleOfByte(byte)) {
                Put(singles_[b], s->utf8);
                continue;
            }
            const char in = static_cast<char>(byte);
            if (std::optional<std::string> text = Run(std::string_view(&in, 1), "CP932", "UTF-8", nullptr))
                Put(singles_[b], *text);
        }
    }

    static void Put(Code& code, std::string_view bytes)
    {
        if (bytes.empty() || bytes.size() > sizeof code.bytes) return;
        code.length = static_cast<unsigned char>(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) code.bytes[i] = bytes[i];
    }

    void FillLead(unsigned char lead) const
    {
        if (!cp932::IsLeadByte(lead)) return;
        for (int t = 0; t < 256; ++t) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(t)};
            if (std::optional<std::string> text = Run(std::string_view(in, 2), "CP932", "UTF-8", nullptr))
                Put(pairs_[lead][t], *text);
        }
    }

    void FillBlock(std::size_t block) const
    {
        for (char32_t cp = static_cast<char32_t>(block << 8); cp < static_cast<char32_t>((block + 1) << 8); ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            if (const cp932::WindowsSingle* s = cp932::SingleOfCode(cp)) {
                const char byte = static_cast<char>(s->byte);
                Put(codes_[cp], std::string_view(&byte, 1));
                continue;
            }
            char utf8[3];
            std::size_t n = 0;
            if (cp < 0x80) {
                utf8[n++] = static_cast<char>(cp);
            } else if (cp < 0x800) {
                utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
                utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
                utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            }
            if (std::optional<std::string> bytes = Run(std::string_view(utf8, n), "UTF-8", "CP932", nullptr))
                Put(codes_[cp], *bytes);
        }
    }

    Code singles_[256];
    mutable Code pairs_[256][256];
    mutable Code codes_[0x10000];
    mutable std::once_flag leadOnce_[256];
    mutable std::once_flag blockOnce_[256];
    mutable std::atomic<bool> leadFilled_[256] = {};
    mutable std::atomic<bool> blockFilled_[256] = {};
};

// The end of the run of ASCII bytes that starts at `from`.
std::size_t AsciiRunEnd(std::string_view s, std::size_t from) { return bytescan::AsciiEnd(s, from); }

// `bytes` read through the tables, each piece of UTF-8 handed to `put(data, size)` in order (a run
// of ASCII as it stands, then each character); false at the first code they cannot answer. The
// decode and the check alone walk the bytes the same way: only what is done with a piece differs.
template <typename Put>
bool WalkFrom932(std::string_view bytes, Put&& put)
{
    const Cp932Tables& tables = Cp932Tables::Get();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            // A run of ASCII is taken as it is, at once.
            const std::size_t end = AsciiRunEnd(bytes, i);
            put(bytes.data() + i, end - i);
            i = end - 1;
            continue;
        }
        if (!cp932::IsLeadByte(b)) {
            const Code& code = tables.Single(b);
            if (code.length == 0) return false;
            put(code.bytes, code.length);
            continue;
        }
        if (i + 1 == bytes.size()) return false;
        const Code& code = tables.Pair(b, static_cast<unsigned char>(bytes[++i]));
        if (code.length == 0) return false;
        put(code.bytes, code.length);
    }
    return true;
}

// `bytes` read through the tables; false (and `out` left to be thrown away) at the first code they
// cannot answer.
bool LookUpFrom932(std::string_view bytes, std::string& out)
{
    out.reserve(bytes.size() + bytes.size() / 2 + 16);
    return WalkFrom932(bytes, [&out](const char* data, std::size_t size) { out.append(data, size); });
}

// UTF-8 `text` written through the tables at the end of `out`; false at the first code point they
// cannot answer (and at anything that is not well-formed UTF-8 of the basic plane), with `out` then
// to be cut back by the caller.
bool LookUpTo932(std::string_view text, std::string& out)
{
    const Cp932Tables& tables = Cp932Tables::Get();
    // No character takes more bytes in CP932 than in UTF-8: the text's own size is room enough, and
    // each character is written straight into it (a writer of many lines calls no append a character).
    const std::size_t had = out.size();
    out.resize(had + text.size());
    char* const begin = out.data() + had;
    char* at = begin;
    const char* const s = text.data();
    const std::size_t n = text.size();
    const auto done = [&](bool ok) {
        out.resize(had + static_cast<std::size_t>(at - begin));
        return ok;
    };
    for (std::size_t i = 0; i < n;) {
        // ASCII, most of any line, is copied a word at a time as it is looked at.
        for (std::uint64_t w; i + 8 <= n && ((w = bytescan::Word(s + i)) & bytescan::kHighs) == 0; i += 8, at += 8)
            std::memcpy(at, &w, sizeof w);
        while (i < n && static_cast<unsigned char>(s[i]) < 0x80)
            *at++ = s[i++];
        if (i == n)
            break;
        const auto b = static_cast<unsigned char>(s[i]);
        const auto next = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (next(1) & 0xC0) == 0x80) {
            cp = ((b & 0x1F) << 6) | (next(1) & 0x3F);
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (next(1) & 0xC0) == 0x80 && (next(2) & 0xC0) == 0x80) {
            cp = ((b & 0x0F) << 12) | ((next(1) & 0x3F) << 6) | (next(2) & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return done(false);
            i += 3;
        } else {
            return done(false);
        }
        const Code& code = tables.Bytes(cp);
        if (code.length == 0) return done(false);
        // Both bytes go in whatever the length: the character just read took at least two.
        at[0] = code.bytes[0];
        at[1] = code.bytes[1];
        at += code.length;
    }
    return done(true);
}

// CP932 bytes to UTF-8 as Windows reads them: iconv's table, and the Windows singles
// (Cp932Singles.h) between its runs. `failedAt`: the offset of the first byte that does not decode.
std::optional<std::string> FromWindows932(std::string_view bytes, const char* replacement,
                                          std::size_t* failedAt = nullptr)
{
    std::string out;
    if (LookUpFrom932(bytes, out)) return out;
    out.clear();
    bool ok = true;
    cp932::SplitBytes(
        bytes,
        [&](std::size_t from, std::size_t to) {
            if (!ok) return;
            std::size_t at = 0;
            std::optional<std::string> part = Run(bytes.substr(from, to - from), "CP932", "UTF-8", replacement, &at);
            if (!part) {
                ok = false;
                if (failedAt) *failedAt = from + at;
                return;
            }
            out += *part;
        },
        [&](std::size_t, const cp932::WindowsSingle& s) {
            if (ok) out += s.utf8;
        });
    if (!ok) return std::nullopt;
    return out;
}

// UTF-8 to CP932 bytes as Windows writes them.
std::optional<std::string> ToWindows932(std::string_view utf8, const char* replacement)
{
    std::string out;
    if (LookUpTo932(utf8, out)) return out;
    out.clear();
    bool ok = true;
    cp932::SplitUtf8(
        utf8,
        [&](std::size_t from, std::size_t to) {
            if (!ok) return;
            std::optional<std::string> part = Run(utf8.substr(from, to - from), "UTF-8", "CP932", replacement);
            if (!part) {
                ok = false;
                return;
            }
            out += *part;
        },
        [&](std::size_t, const cp932::WindowsSingle& s) {
            if (ok) out += static_cast<char>(s.byte);
        });
    if (!ok) return std::nullopt;
    return out;
}

} // namespace

std::string FromCp932(std::string_view bytes)
{
    if (IsAscii(bytes)) return std::string(bytes);
    return FromWindows932(bytes, "\xEF\xBF\xBD").value_or(std::string());
}

std::string ToCp932(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    return ToWindows932(utf8, "?").value_or(std::string());
}

void AppendCp932(std::string& out, std::string_view utf8)
{
    // Written in place: a writer of many lines makes no string of each.
    const std::size_t had = out.size();
    if (LookUpTo932(utf8, out)) return;
    out.resize(had);
    out += ToWindows932(utf8, "?").value_or(std::string());
}

std::optional<std::string> FromCp932Strict(std::string_view bytes)
{
    if (IsAscii(bytes)) return std::string(bytes);
    return FromWindows932(bytes, nullptr);
}

std::optional<std::string> ToCp932Strict(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    return ToWindows932(utf8, nullptr);
}

std::size_t Cp932Width(std::string_view utf8)
{
    return ToCp932(utf8).size();
}

std::string DeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return {};
    const std::string_view decl = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = decl.find_first_of("\"'", at);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = decl.find(decl[open], open + 1);
    if (close == std::string_view::npos)
        return {};
    std::string name(decl.substr(open + 1, close - open - 1));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

namespace {

bool IsShiftJis(const std::string& name)
{
    return name == "SHIFT_JIS" || name == "SHIFT-JIS" || name == "SJIS" || name == "CP932" ||
           name == "WINDOWS-31J" || name == "MS932" || name == "X-SJIS";
}

// `bytes` of `code` (iconv name) to UTF-8, or the offset of the first byte that does not decode.
// `asciiSame`: the code reads ASCII bytes as themselves (not so for UTF-16). `placeOfFirst`: the
// place of the first of `bytes` in its file, for the error.
CheckedText Decode(std::string_view bytes, const char* code, bool asciiSame = true, std::size_t placeOfFirst = 0)
{
    if (asciiSame && IsAscii(bytes)) return {std::string(bytes), {}};
    std::size_t at = 0;
    if (std::optional<std::string> text = Run(bytes, code, "UTF-8", nullptr, &at))
        return {std::move(*text), {}};
    return {{}, std::string(code) + " として読めないバイトがあります (" + std::to_string(placeOfFirst + at + 1) + " バイト目)"};
}

} // namespace

namespace {

// Why CP932 bytes are no text: `place` counts the file's bytes from 1.
std::string Cp932Unreadable(std::size_t place)
{
    return "Shift_JIS として読めないバイトがあります (" + std::to_string(place) + " バイト目)";
}

} // namespace

CheckedText DecodeCp932(std::string_view bytes, std::size_t placeOfFirst)
{
    if (IsAscii(bytes)) return {std::string(bytes), {}};
    std::size_t at = 0;
    if (std::optional<std::string> text = FromWindows932(bytes, nullptr, &at))
        return {std::move(*text), {}};
    return {{}, Cp932Unreadable(placeOfFirst + at + 1)};
}

std::string Cp932Fault(std::string_view bytes, std::size_t placeOfFirst)
{
    if (WalkFrom932(bytes, [](const char*, std::size_t) {})) return {};
    // What the tables cannot answer the whole conversion decides, as it does for the decode: the
    // same bytes pass and fail, at the same place.
    std::size_t at = 0;
    if (FromWindows932(bytes, nullptr, &at)) return {};
    return Cp932Unreadable(placeOfFirst + at + 1);
}

CheckedText DecodeUtf8(std::string_view bytes, std::size_t placeOfFirst)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        placeOfFirst += 3;
    }
    return Decode(bytes, "UTF-8", true, placeOfFirst);
}

CheckedText DecodeXml(std::string_view bytes, XmlUndeclared undeclared)
{
    using namespace std::string_view_literals;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeUtf8(bytes);
    if (bytes.substr(0, 2) == "\xFF\xFE"sv) return Decode(bytes.substr(2), "UTF-16LE", false);
    if (bytes.substr(0, 2) == "\xFE\xFF"sv) return Decode(bytes.substr(2), "UTF-16BE", false);
    if (bytes.substr(0, 4) == "<\0?\0"sv) return Decode(bytes, "UTF-16LE", false);
    if (bytes.substr(0, 4) == "\0<\0?"sv) return Decode(bytes, "UTF-16BE", false);
    const std::string name = DeclaredEncoding(bytes);
    if (IsShiftJis(name)) return DecodeCp932(bytes);
    if (name == "UTF-8" || name == "UTF8") return DecodeUtf8(bytes);
    if (name.empty()) return undeclared == XmlUndeclared::Cp932 ? DecodeCp932(bytes) : DecodeUtf8(bytes);
    // A single-byte document declared as some other code (US-ASCII, ISO-8859-1, EUC-JP, ...):
    // iconv knows the names; an unknown one refuses the document. A declaration that is no encoding
    // name at all (a letter, then letters, digits, ".", "_" or "-") is refused before iconv sees it.
    const bool nameForm = !name.empty() && name.size() <= 40 && name[0] >= 'A' && name[0] <= 'Z' &&
                          name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == std::string::npos;
    if (!nameForm) return {{}, "符号化方式の宣言が不正です"};
    if (!CachedHandle("UTF-8", name.c_str())) return {{}, "符号化方式 " + name + " は読めません"};
    // The declaration was read in single bytes: an encoding that does not write "<?xml" as those
    // bytes (UTF-16 named over UTF-8 bytes) is not the document's own, and a guess would read noise.
    if (ConvertText("<?xml", "UTF-8", name.c_str()) != std::optional<std::string>("<?xml"))
        return {{}, "符号化方式 " + name + " の宣言が文書のバイトと合いません"};
    return Decode(bytes, name.c_str());
}

} // namespace qz
