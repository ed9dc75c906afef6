/*
 * Guesses a character code by scoring the same bytes under each candidate and taking the highest
 * score. A scorer walks the window once and gives, as a rule, two points per byte to a multi-byte
 * form that fits and one to plain text. Finish puts the totals on one scale, so the scores compare
 * only while the scorers keep to these weights. The scorers share no state and can run in any
 * order; JudgeCode settles ties by the order of its table.
 */
#include "charcode/JudgeCode.h"

#include "charcode/IconvCodec.h"

#include <array>
#include <string_view>

namespace morvik {
namespace {

bool In(std::uint8_t b, int lo, int hi) { return b >= lo && b <= hi; }

// Last scored position + 1 (the window's length).
std::size_t WindowLength(const Bytes& b) { return std::min(b.size(), kJudgeWindow); }

// Two points per byte are the full mark: a valid SJIS pair gives 4 * 100 / (2 * 2) = 100, while
// printable ASCII at one point per byte gives 50.
double Finish(double total, std::size_t window)
{
    // An empty array would divide 0 by 0; it simply scores nothing.
    if (window == 0) return 0;
    return total * 100.0 / (static_cast<double>(window) * 2.0);
}

double PlainByte(std::uint8_t b)
{
    if (In(b, 0x20, 0x7E) || b == 0x09 || b == 0x0A || b == 0x0D) return 1;
    if (b <= 0x1F || b == 0x7F) return 0.5;
    return 0;
}

bool SjisLead(std::uint8_t b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xEF); }
bool SjisTrail(std::uint8_t b) { return In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC); }
bool EucByte(std::uint8_t b) { return In(b, 0xA1, 0xFE); }

int Base64Value(std::uint8_t b)
{
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto pos = kAlphabet.find(static_cast<char>(b));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

} // namespace

double ScoreSJIS(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        if (SjisLead(c)) {
            // Tested against the array's size, not n, so a pair starting on the window's last byte
            // is still judged whole.
            if (i + 1 < b.size()) {
                // A wrong trail costs as much as a right one earns and is consumed with its lead:
                // 0x81 0x20 alone scores -100.
                t += SjisTrail(b[i + 1]) ? 4 : -4;
                ++i;
            }
        } else if (In(c, 0xA1, 0xDF)) {
            // One point per byte, so 0xB1 0xB2 scores 50 here but 100 as an EUC pair.
            t += 1;
        } else {
            t += PlainByte(c);
        }
    }
    return Finish(t, n);
}

double ScoreEUC(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        if (c == 0x8E) {
            if (i + 1 < b.size()) {
                t += In(b[i + 1], 0xA1, 0xDF) ? 4 : -4;
                ++i;
            }
        } else if (c == 0x8F) {
            // Three bytes earn 6 points, again two per byte. With fewer than two bytes left the
            // 0x8F scores nothing and the loop goes on with the next byte.
            if (i + 2 < b.size()) {
                t += EucByte(b[i + 1]) && EucByte(b[i + 2]) ? 6 : -6;
                i += 2;
            }
        } else if (EucByte(c)) {
            if (i + 1 < b.size()) {
                t += EucByte(b[i + 1]) ? 4 : -4;
                ++i;
            }
        } else {
            t += PlainByte(c);
        }
    }
    return Finish(t, n);
}

// The last known escape sets the mode in which the following bytes are read; a line end does not
// reset it.
double ScoreJIS(const Bytes& b)
{
    enum { Single, Kana, Double } mode = Single;
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        if (c == 0x1B) {
            // ESC is judged before the mode; an unknown or cut-off escape scores nothing.
            if (i + 2 >= b.size()) continue;
            std::uint8_t x = b[i + 1], y = b[i + 2];
            if (x == 0x28 && (y == 0x42 || y == 0x4A)) mode = Single;
            else if (x == 0x28 && y == 0x49) mode = Kana;
            else if (x == 0x24 && (y == 0x40 || y == 0x42 || y == 0x44)) mode = Double;
            else continue;
            t += 6;
            i += 2;
            continue;
        }
        switch (mode) {
        case Single:
            t += PlainByte(c);
            break;
        case Kana:
            if (In(c, 0x21, 0x5F)) t += 1;
            break;
        case Double:
            // A byte that starts no pair scores nothing and is passed alone, so pairing can fall
            // back into step at the next byte.
            if (i + 1 < b.size() && In(c, 0x21, 0x7E) && In(b[i + 1], 0x21, 0x7E)) {
                t += 4;
                ++i;
            }
            break;
        }
    }
    return Finish(t, n);
}

double ScoreUTF8(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        if (c >= 0xC0) {
            // The lead byte tells how many continuation bytes must follow. E3 81 82 has follow 2
            // and earns 6 points, a score of 100; as SJIS the same bytes earn 4, a score of 66.7.
            std::size_t follow = c >= 0xFC ? 5 : c >= 0xF8 ? 4 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            bool ok = i + follow < b.size();
            for (std::size_t k = 1; ok && k <= follow; ++k) ok = In(b[i + k], 0x80, 0xBF);
            if (ok) {
                t += 2.0 * static_cast<double>(follow + 1);
                i += follow;
            }
        } else {
            t += PlainByte(c);
        }
    }
    return Finish(t, n);
}

// count is the length of the open run including its plus sign, and 0 outside a run. A run earns
// points when a minus closes it; another character outside the alphabet ends it with no points for
// the run or for itself.
double ScoreUTF7(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    bool base64 = false;
    long count = 0;
    int a = 0, m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        if (c == '+' && !base64) {
            base64 = true;
            count = 1;
        } else if (c == '-') {
            if (count == 0) {
                t += 1;
            } else if (count == 1) {
                t += 4;
            } else if (count >= 4 && a < 6 && i > 0 && Base64Value(b[i - 1]) >= 0 &&
                       (Base64Value(b[i - 1]) & m) == 0) {
                t += 2.0 * static_cast<double>(count + 1);
            }
            base64 = false;
            count = 0;
        } else if (base64 && Base64Value(c) >= 0) {
            // a is the number of bits left after whole bytes, m the mask for them in the last
            // character: three characters hold 18 bits and leave 2.
            a = static_cast<int>((6 * count) % 8);
            m = (1 << a) - 1;
            ++count;
        } else if (base64) {
            base64 = false;
            count = 0;
        } else {
            t += PlainByte(c);
        }
    }
    return Finish(t, n);
}

double ScoreUnicodeUnit(const Bytes& b, std::size_t pos)
{
    std::uint8_t b0 = b[pos], b1 = b[pos + 1];
    if (!detail::HasCp932Form(static_cast<char16_t>(b0 | (b1 << 8)))) return 0;
    // Two bytes that could both be ASCII earn no more than ASCII would, which keeps plain ASCII
    // text at 50 or less. U+3042 (42 30) therefore earns 2, U+3093 (93 30) earns 4.
    if (b0 <= 0x7E && In(b1, 0x01, 0x7E)) return (b0 >= 0x20 ? 1 : 0.5) + (b1 >= 0x20 ? 1 : 0.5);
    if (b1 != 0) return 4;
    if (b0 >= 0x20) return 4;
    if (b0 == 0x09 || b0 == 0x0A || b0 == 0x0D) return 4;
    return 1;
}

double ScoreUNICODE(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        if (i + 1 >= b.size()) break;
        std::uint8_t hi = b[i + 1];
        if (In(hi, 0x34, 0x4D) || In(hi, 0xA0, 0xD7) || In(hi, 0xE0, 0xF7)) continue;
        t += ScoreUnicodeUnit(b, i);
    }
    return Finish(t, n);
}

// A non-empty array scores at least 50 here, so a text code must reach that to be chosen over BIN.
double ScoreBIN(const Bytes& b)
{
    const std::size_t n = WindowLength(b);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = b[i];
        bool control = (c <= 0x1F || c == 0x7F) && c != 0x09 && c != 0x0A && c != 0x0D;
        t += control ? 2 : 1;
    }
    return Finish(t, n);
}

std::string JudgeCode(const Bytes& bytes, bool blnBin)
{
    struct Candidate {
        const char* name;
        double score;
    };
    const double jis = ScoreJIS(bytes);
    const double unicode = ScoreUNICODE(bytes);
    const double utf8 = ScoreUTF8(bytes);
    const double utf7 = ScoreUTF7(bytes);
    const double sjis = ScoreSJIS(bytes);
    const double euc = ScoreEUC(bytes);
    // The 0 cannot win when BIN is not asked for: UNICODE, JIS, UTF7 and UTF8 never fall below 0
    // and stand earlier in the table.
    const double bin = blnBin ? ScoreBIN(bytes) : 0;
    // Listed in tie-break order: the first of equal highest scores wins.
    const std::array<Candidate, 7> order{{{"SJIS", sjis},
                                          {"UNICODE", unicode},
                                          {"JIS", jis},
                                          {"UTF7", utf7},
                                          {"UTF8", utf8},
                                          {"EUC", euc},
                                          {"BIN", bin}}};
    const Candidate* best = &order[0];
    // The text abc scores 50 as SJIS, JIS, UTF7, UTF8 and EUC, and the strict comparison leaves it
    // with SJIS.
    for (const auto& c : order)
        if (c.score > best->score) best = &c;
    return best->name;
}

} // namespace morvik
