/*
 * Both routes meet in Encode and Decode: a charset name or code page number is first mapped to a
 * Code, which then picks the converter. For the same code the two routes therefore give the same
 * result. An unknown name or number becomes Code::None and yields an empty result without a
 * message. EUC-JP on the code-page route never reaches the converters; it reports to the sink
 * instead.
 */
#include "charcode/ConversionRoutes.h"

#include "charcode/IconvCodec.h"

#include <algorithm>
#include <cctype>

namespace morvik {
namespace {

std::string Upper(std::string s)
{
    // The unsigned char parameter matters: toupper is undefined for the negative values that bytes
    // from 0x80 up have where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

enum class Code { None, Sjis, Jis, Euc, Utf7, Utf8 };

// Case is ignored, so "shift_jis" works like "Shift_JIS", but aliases are not known: "SJIS" gives
// Code::None.
Code CodeOfCharset(const std::string& charset)
{
    const std::string u = Upper(charset);
    if (u == "SHIFT_JIS") return Code::Sjis;
    if (u == "ISO-2022-JP") return Code::Jis;
    if (u == "EUC-JP") return Code::Euc;
    if (u == "UTF-7") return Code::Utf7;
    if (u == "UTF-8") return Code::Utf8;
    return Code::None;
}

// Code::Euc is never returned here, so an EUC code page number ends in Code::None like any other
// unlisted one.
Code CodeOfPage(int codePage)
{
    switch (codePage) {
    case 932: return Code::Sjis;
    case 50221: return Code::Jis;
    case 65000: return Code::Utf7;
    case 65001: return Code::Utf8;
    default: return Code::None;
    }
}

// The iconv name behind each code. Shift_JIS is the Windows form (CP932), which keeps the NEC
// and IBM rows and the wave dash, with the single bytes Windows reads besides (IconvCodec.h);
// EUC-JP likewise in its Microsoft form.
const char* IconvName(Code c)
{
    // Jis and None have no name and give a null pointer, so Encode and Decode must deal with both
    // before they ask for one.
    switch (c) {
    case Code::Sjis: return "CP932";
    case Code::Euc: return "EUC-JP-MS";
    case Code::Utf7: return "UTF-7";
    case Code::Utf8: return "UTF-8";
    default: return nullptr;
    }
}

Bytes Encode(Code c, const Text& text)
{
    if (text.empty() || c == Code::None) return {};
    if (c == Code::Jis) return detail::EncodeIso2022Jp(text);
    // Sjis has an iconv name too, but has to branch off here, or the extra Windows single bytes
    // would be lost.
    if (c == Code::Sjis) return detail::EncodeCp932Lenient(text);
    // iconv writes no byte-order mark for UTF-8, so there is none to skip here.
    return detail::EncodeLenient(IconvName(c), text).value_or(Bytes{});
}

Text Decode(Code c, const Bytes& bytes)
{
    if (bytes.empty() || c == Code::None) return {};
    if (c == Code::Jis) return detail::DecodeIso2022Jp(bytes);
    if (c == Code::Sjis) return detail::DecodeCp932Lenient(bytes);
    // The fallback covers only a converter that cannot be opened; malformed bytes are replaced
    // inside DecodeLenient and do not empty the result.
    return detail::DecodeLenient(IconvName(c), bytes).value_or(Text{});
}

} // namespace

Bytes AdosFromUnicode(const std::string& charset, const Text& text) { return Encode(CodeOfCharset(charset), text); }
Text AdosToUnicode(const std::string& charset, const Bytes& bytes) { return Decode(CodeOfCharset(charset), bytes); }

// These names must match CodeOfCharset; a misspelt one would still compile and quietly return
// nothing.
Bytes AdosFromUnicodeSjis(const Text& t) { return AdosFromUnicode("Shift_JIS", t); }
Bytes AdosFromUnicodeJis(const Text& t) { return AdosFromUnicode("ISO-2022-JP", t); }
Bytes AdosFromUnicodeEuc(const Text& t) { return AdosFromUnicode("EUC-JP", t); }
Bytes AdosFromUnicodeUtf7(const Text& t) { return AdosFromUnicode("UTF-7", t); }
Bytes AdosFromUnicodeUtf8(const Text& t) { return AdosFromUnicode("UTF-8", t); }
Text AdosToUnicodeSjis(const Bytes& b) { return AdosToUnicode("Shift_JIS", b); }
Text AdosToUnicodeJis(const Bytes& b) { return AdosToUnicode("ISO-2022-JP", b); }
Text AdosToUnicodeEuc(const Bytes& b) { return AdosToUnicode("EUC-JP", b); }
Text AdosToUnicodeUtf7(const Bytes& b) { return AdosToUnicode("UTF-7", b); }
Text AdosToUnicodeUtf8(const Bytes& b) { return AdosToUnicode("UTF-8", b); }

Bytes WcmbFromUnicode(int codePage, const Text& text) { return Encode(CodeOfPage(codePage), text); }
Text WcmbToUnicode(int codePage, const Bytes& bytes) { return Decode(CodeOfPage(codePage), bytes); }

Bytes WcmbFromUnicodeSjis(const Text& t) { return WcmbFromUnicode(932, t); }
Bytes WcmbFromUnicodeJis(const Text& t) { return WcmbFromUnicode(50221, t); }
Bytes WcmbFromUnicodeUtf7(const Text& t) { return WcmbFromUnicode(65000, t); }
Bytes WcmbFromUnicodeUtf8(const Text& t) { return WcmbFromUnicode(65001, t); }
Text WcmbToUnicodeSjis(const Bytes& b) { return WcmbToUnicode(932, b); }
Text WcmbToUnicodeJis(const Bytes& b) { return WcmbToUnicode(50221, b); }
Text WcmbToUnicodeUtf7(const Bytes& b) { return WcmbToUnicode(65000, b); }
Text WcmbToUnicodeUtf8(const Bytes& b) { return WcmbToUnicode(65001, b); }

Bytes WcmbFromUnicodeEuc(const Text&, MessageSink* sink)
{
    // The input is not looked at, so even an empty text raises the message, whereas the other
    // conversions return quietly for it.
    if (sink) sink->ShowCritical(kEucUnsupportedMessage);
    return {};
}

Text WcmbToUnicodeEuc(const Bytes&, MessageSink* sink)
{
    if (sink) sink->ShowCritical(kEucUnsupportedMessage);
    return {};
}

} // namespace morvik
