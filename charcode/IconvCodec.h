#pragma once
// iconv underneath the conversion routes. Internal to the library.
#include "charcode/CharTypes.h"

#include <optional>

namespace morvik::detail {

// Text as UTF-16LE bytes and back (a last odd byte is left out).
Bytes TextToLe(const Text& text);
Text LeToText(const Bytes& bytes);

// Bytes of `charset` to text. Undecodable bytes become U+FFFD one by one, so a damaged file
// still decodes around the damage. nullopt when iconv does not know the charset.
std::optional<Text> DecodeLenient(const char* charset, const Bytes& bytes);
// Text to bytes of `charset`. Characters the charset lacks become "?" (encoded by the charset
// itself, so stateful codes stay consistent). nullopt when iconv does not know the charset.
std::optional<Bytes> EncodeLenient(const char* charset, const Text& text);

// Shift_JIS as Windows' code page 932 has it: iconv's CP932 and, between its runs, the single
// bytes 0x80, 0xA0 and 0xFD-0xFF that Windows reads as U+0080 and U+F8F0-U+F8F3 (both ways).
// Substitutes as DecodeLenient and EncodeLenient.
Text DecodeCp932Lenient(const Bytes& bytes);
Bytes EncodeCp932Lenient(const Text& text);

// ISO-2022-JP in the Windows form: two-byte rows as CP932 has them (NEC row 13, wave dash as
// U+FF5E), half-width katakana through ESC ( I.
Bytes EncodeIso2022Jp(const Text& text);
Text DecodeIso2022Jp(const Bytes& bytes);

// True when the UTF-16 code unit has a form in CP932 other than "?".
bool HasCp932Form(char16_t unit);

} // namespace morvik::detail
