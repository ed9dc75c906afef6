// iconv wrappers with the substitution rules of the conversion routes, and the ISO-2022-JP form
// that Windows writes (built on CP932, since glibc's ISO-2022-JP lacks NEC row 13 and maps the
// wave dash differently).
#include "charcode/IconvCodec.h"

#include "base/foundation/Cp932Singles.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace morvik::detail {
namespace {

// Owns one iconv descriptor from construction to destruction. Copying is deleted because two
// owners would close the same descriptor twice. A charset pair iconv does not know leaves the
// value -1, so callers check ok() before they use get().
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Runs `in` through `cd`. On an invalid or incomplete sequence `onBad` appends its substitute to
// `out` and tells how many input bytes to skip.
template <typename OnBad>
void Run(iconv_t cd, const Bytes& in, Bytes& out, std::size_t unit, OnBad onBad)
{
    std::array<char, 4096> buf{};
    // The cast only satisfies iconv's signature; the input is not written to.
    char* src = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in.data()));
    std::size_t left = in.size();
    auto drain = [&](char* dst) { out.insert(out.end(), buf.data(), dst); };
    while (left > 0) {
        char* dst = buf.data();
        std::size_t room = buf.size();
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        drain(dst);
        if (r != static_cast<std::size_t>(-1)) break;
        // The buffer was full. Its content is already drained and src and left have moved on, so
        // the next call simply continues.
        if (errno == E2BIG) continue;
        // The skip comes from `unit`, not from onBad, which only appends. It is 1 for byte input
        // and 2 for UTF-16LE, which keeps the input aligned on code units. The minimum stops at
        // the end of the input, and since left is above 0 here, the loop always advances.
        std::size_t skip = std::min(left, unit);
        onBad(out);
        src += skip;
        left -= skip;
    }
    char* dst = buf.data();
    std::size_t room = buf.size();
    iconv(cd, nullptr, nullptr, &dst, &room);  // closes a shift state (UTF-7 base64 run)
    drain(dst);
}

} // namespace

Bytes TextToLe(const Text& text)
{
    Bytes out;
    out.reserve(text.size() * 2);
    // The low byte goes first whatever the machine's byte order, to match "UTF-16LE": U+3042
    // becomes 42 30. Naming the LE form also keeps byte-order marks out of the conversion.
    for (char16_t u : text) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

Text LeToText(const Bytes& bytes)
{
    Text out;
    out.reserve(bytes.size() / 2);
    // An odd last byte has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

std::optional<Text> DecodeLenient(const char* charset, const Bytes& bytes)
{
    Iconv cd("UTF-16LE", charset);
    if (!cd.ok()) return std::nullopt;
    Bytes out;
    // The output is still UTF-16LE bytes here, so U+FFFD is appended as FD FF. Each skipped byte
    // gets its own: UTF-8 input 41 FF 42 gives "A", U+FFFD, "B".
    Run(cd.get(), bytes, out, 1, [](Bytes& o) {
        o.push_back(0xFD);
        o.push_back(0xFF);
    });
    return LeToText(out);
}

std::optional<Bytes> EncodeLenient(const char* charset, const Text& text)
{
    Iconv cd(charset, "UTF-16LE");
    if (!cd.ok()) return std::nullopt;
    Bytes out;
    iconv_t handle = cd.get();
    Run(handle, TextToLe(text), out, 2, [handle](Bytes& o) {
        // The "?" goes through the same descriptor rather than straight into the output, so a
        // charset with shift states, such as UTF-7, can leave its base64 run first.
        char q[2] = {'?', 0};
        char* src = q;
        std::size_t left = 2;
        std::array<char, 16> buf{};
        char* dst = buf.data();
        std::size_t room = buf.size();
        iconv(handle, &src, &left, &dst, &room);
        o.insert(o.end(), buf.data(), dst);
    });
    return out;
}

Text DecodeCp932Lenient(const Bytes& bytes)
{
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Text out;
    // Ordinary stretches go through iconv, the extra Windows single bytes through their table
    // entry. Both callbacks append to `out`, so the result relies on them being called in input
    // order.
    qz::cp932::SplitBytes(
        view,
        [&](std::size_t from, std::size_t to) {
            out += DecodeLenient("CP932", Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(to)))
                       .value_or(Text{});
        },
        [&](std::size_t, const qz::cp932::WindowsSingle& s) { out.push_back(static_cast<char16_t>(s.code)); });
    return out;
}

Bytes EncodeCp932Lenient(const Text& text)
{
    Bytes out;
    std::size_t from = 0;
    auto run = [&](std::size_t to) {
        if (from >= to) return;
        const Bytes part = EncodeLenient("CP932", text.substr(from, to - from)).value_or(Bytes{});
        out.insert(out.end(), part.begin(), part.end());
    };
    // Each unit with a Windows single byte cuts the text. In five units with such a unit at index
    // 2, run(2) encodes units 0 and 1, the byte is added, `from` becomes 3 and the last run(5)
    // encodes units 3 and 4. Between two neighbouring singles the run is empty and returns at
    // once.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const qz::cp932::WindowsSingle* s = qz::cp932::SingleOfCode(text[i])) {
            run(i);
            out.push_back(s->byte);
            from = i + 1;
        }
    }
    run(text.size());
    return out;
}

namespace {

// For each UTF-16 unit: the CP932 two-byte code below lead 0xF0 that decodes to it (0: none).
// IBM extension codes (lead 0xFA-0xFC) have no JIS row, so they go out as their NEC-selected
// twins, as Windows does.
const std::vector<std::uint16_t>& LowTwoByteCodes()
{
    static std::vector<std::uint16_t> table;
    static std::once_flag once;
    // Built on first use and only read afterwards, so threads can share it. Without a CP932
    // converter it stays all 0, meaning no code for any unit.
    std::call_once(once, [] {
        table.assign(0x10000, 0);
        Iconv cd("UTF-16LE", "CP932");
        if (!cd.ok()) return;
        for (int lead = 0x81; lead <= 0xEF; ++lead) {
            // Only 0x81-0x9F and 0xE0-0xEF are lead bytes below 0xF0; the gap holds single bytes.
            if (lead > 0x9F && lead < 0xE0) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char outb[4];
                char* src = in;
                char* dst = outb;
                std::size_t left = 2, room = 4;
                iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
                // Room starts at 4, so 2 left means exactly one UTF-16 unit was written; anything
                // else cannot index the table.
                if (iconv(cd.get(), &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || room != 2) continue;
                auto u = static_cast<std::uint16_t>(static_cast<std::uint8_t>(outb[0]) |
                                                    (static_cast<std::uint8_t>(outb[1]) << 8));
                // The scan runs upwards and the first hit stays, so a character with several codes
                // keeps the lowest.
                if (table[u] == 0) table[u] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
    });
    return table;
}

const std::vector<bool>& Cp932Forms()
{
    static std::vector<bool> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.assign(0x10000, false);
        Iconv cd("CP932", "UTF-16LE");
        if (!cd.ok()) return;
        for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
            // The question mark stays false, so HasCp932Form answers false for it as well as for
            // units that cannot be encoded, lone surrogates among them.
            if (u == '?') continue;
            char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
            char outb[8];
            char* src = in;
            char* dst = outb;
            std::size_t left = 2, room = sizeof outb;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd.get(), &src, &left, &dst, &room) != static_cast<std::size_t>(-1) && dst != outb)
                table[u] = true;
        }
    });
    return table;
}

// One lead byte covers two JIS rows: trails from 0x9F belong to the even row, lower ones to the
// odd row before it. 82 A0 gives row (0x82 - 0x70) * 2 = 0x24 and cell 0xA0 - 0x7E = 0x22; 83 41
// gives 25 22. Trails from 0x80 lose one more because 0x7F is not used as a trail. The lead must
// be below 0xF0, or the row would pass 0x7E.
void SjisToJis(std::uint8_t lead, std::uint8_t trail, Bytes& out)
{
    int row = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2;
    int cell = trail;
    if (cell >= 0x9F) {
        cell -= 0x7E;
    } else {
        row -= 1;
        cell -= (cell >= 0x80 ? 0x20 : 0x1F);
    }
    out.push_back(static_cast<std::uint8_t>(row));
    out.push_back(static_cast<std::uint8_t>(cell));
}

// The inverse of SjisToJis: 24 22 gives lead 0x25 / 2 + 0x70 = 0x82 and trail 0x22 + 0x7E = 0xA0.
// Row 0x5E is the last one under lead 0x9F; row 0x5F continues at 0xE0. Both inputs must lie in
// 0x21-0x7E.
void JisToSjis(std::uint8_t row, std::uint8_t cell, Bytes& out)
{
    int lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
    int trail = (row & 1) ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
    out.push_back(static_cast<std::uint8_t>(lead));
    out.push_back(static_cast<std::uint8_t>(trail));
}

// The character set that the bytes being written or read belong to; both directions start in
// Ascii.
enum class JisMode { Ascii, Kana, TwoByte };

const std::uint8_t kEsc = 0x1B;

} // namespace

bool HasCp932Form(char16_t unit) { return Cp932Forms()[unit]; }

Bytes EncodeIso2022Jp(const Text& text)
{
    Bytes out;
    JisMode mode = JisMode::Ascii;
    auto enter = [&](JisMode m) {
        // An escape is written only on a change, so neighbouring characters of one set share it.
        if (m == mode) return;
        static const std::uint8_t ascii[] = {kEsc, 0x28, 0x42}, kana[] = {kEsc, 0x28, 0x49},
                                  two[] = {kEsc, 0x24, 0x42};
        const std::uint8_t* seq = m == JisMode::Ascii ? ascii : m == JisMode::Kana ? kana : two;
        out.insert(out.end(), seq, seq + 3);
        mode = m;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One character at a time: a surrogate pair stays together.
        std::size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
        Text one = text.substr(i, n);
        i += n - 1;
        Bytes sj = EncodeLenient("CP932", one).value_or(Bytes{'?'});
        // Leads from 0xF0 have no JIS row, so the code is swapped for its lower twin before
        // SjisToJis sees it. A user-defined character has no twin and becomes "?".
        if (sj.size() == 2 && sj[0] >= 0xF0) {
            std::uint16_t low = LowTwoByteCodes()[one[0]];
            sj = low ? Bytes{static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low & 0xFF)} : Bytes{'?'};
        }
        if (sj.size() == 2 && sj[0] >= 0x81) {
            enter(JisMode::TwoByte);
            SjisToJis(sj[0], sj[1], out);
        } else if (sj.size() == 1 && sj[0] >= 0xA1 && sj[0] <= 0xDF) {
            enter(JisMode::Kana);
            // Katakana bytes drop to seven bits: B1 is written as 31 after the escape.
            out.push_back(static_cast<std::uint8_t>(sj[0] - 0x80));
        } else {
            // ASCII, or the substitute a character without a CP932 form gets ("?" for each of
            // the two halves of a character outside the basic plane, as Shift_JIS writes it).
            enter(JisMode::Ascii);
            for (std::uint8_t b : sj)
                out.push_back(b < 0x80 ? b : '?');
        }
    }
    // The output has to end in ASCII, so that whatever is appended to it is not read as katakana
    // or two-byte codes.
    enter(JisMode::Ascii);
    return out;
}

Text DecodeIso2022Jp(const Bytes& bytes)
{
    Text out;
    // Input is rebuilt as CP932 and decoded in stretches. Pending bytes must be flushed before a
    // U+FFFD is added, or the replacement would land ahead of the characters before it.
    Bytes sjis;  // pending CP932 bytes, decoded in one run
    auto flush = [&] {
        if (sjis.empty()) return;
        Text t = DecodeLenient("CP932", sjis).value_or(Text{});
        out += t;
        sjis.clear();
    };
    auto bad = [&] {
        flush();
        out.push_back(u'\uFFFD');
    };
    JisMode mode = JisMode::Ascii;
    JisMode beforeShiftOut = JisMode::Ascii;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        if (b == kEsc && i + 2 < bytes.size()) {
            std::uint8_t a = bytes[i + 1], c = bytes[i + 2];
            // Both escapes select plain ASCII, so 0x5C stays a backslash after either of them.
            if (a == 0x28 && (c == 0x42 || c == 0x4A)) { mode = JisMode::Ascii; i += 2; continue; }
            if (a == 0x28 && c == 0x49) { mode = JisMode::Kana; i += 2; continue; }
            if (a == 0x24 && (c == 0x40 || c == 0x42)) { mode = JisMode::TwoByte; i += 2; continue; }
            // Only the escape byte itself is replaced; the bytes after it are read as ordinary
            // input in the current mode.
            bad();
            continue;
        }
        // Shift-out reads katakana and remembers the set in force, for example TwoByte, for
        // shift-in to restore.
        if (b == 0x0E) { beforeShiftOut = mode; mode = JisMode::Kana; continue; }
        if (b == 0x0F) { mode = beforeShiftOut; continue; }
        // Line ends pass through in every mode and do not reset it, so two-byte text may run on
        // over a line break.
        if (b == 0x0D || b == 0x0A) { sjis.push_back(b); continue; }
        if (b >= 0xA1 && b <= 0xDF) { sjis.push_back(b); continue; }  // 8-bit katakana
        if (b >= 0x80 || b == kEsc) { bad(); continue; }
        switch (mode) {
        case JisMode::Ascii:
            sjis.push_back(b);
            break;
        case JisMode::Kana:
            if (b >= 0x21 && b <= 0x5F) sjis.push_back(static_cast<std::uint8_t>(b + 0x80));
            else sjis.push_back(b);
            break;
        case JisMode::TwoByte:
            // When the second byte does not fit, only the first is replaced and the second is read
            // afresh. An escape right after half a character thus still switches the mode.
            if (b >= 0x21 && b <= 0x7E && i + 1 < bytes.size() && bytes[i + 1] >= 0x21 && bytes[i + 1] <= 0x7E) {
                JisToSjis(b, bytes[i + 1], sjis);
                ++i;
            } else if (b < 0x21) {
                sjis.push_back(b);
            } else {
                bad();
            }
            break;
        }
    }
    flush();
    return out;
}

} // namespace morvik::detail
