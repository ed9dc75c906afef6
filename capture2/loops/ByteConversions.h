#pragma once
// Bytes and their text forms in Ostrel2: what goes to the port is bytes, made once from the text of
// a record; the hex and decimal forms serve the traces and the terminal panel only.
//
// Usage:
//   std::string bytes = SingleByteText("P|1|||ﾔﾏﾀﾞ\r");       // CP932 single bytes, others blank
//   std::string shown = ConvertToText(bytes, ByteMode::Hex);    // "50 7C 31 ..."
//   std::string back  = ConvertToBinary(shown, ByteMode::Hex);  // the bytes again
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::capture2 {

// UTF-8 text as the single bytes an analyser reads: ASCII as itself (CR and "@" included), a
// character with a single-byte CP932 form (half-width katakana) as that byte, any other character
// as a blank (with `keepWidth` as many blanks as its CP932 bytes, so fixed columns stay where they
// are). `replaced`, when given, counts the characters that became blanks.
std::string SingleByteText(std::string_view utf8, int* replaced = nullptr, bool keepWidth = false);

// The character tables of the frames that two analysers read without a checksum: every character
// becomes one byte, its single-byte code where the table lists it, else a blank (0x20).
//   Frame (1650): , . - / 0-9 : ; < = > ? A-Z _ a-z | DEL and the half-width katakana and marks.
//   Text (2140): those and \ ! # $ % & ~ ^ " ' ( ); "@" becomes CR.
enum class CharTable { Frame, Text };
std::string TableBytes(std::string_view utf8, CharTable table);
// The order answer of the text table as the analyser reads it: one byte for each position of the
// text's Shift_JIS length, the character at that position by the table and a blank where the text
// has no character left, so that a double-byte character goes as one blank and the frame is made
// up to the length with blanks ("ｱｲ@漢" gives B1 B2 0D 20 20).
std::string TextTableFrame(std::string_view utf8);

// The five display modes of the terminal panel, in the order of its lists.
enum class ByteMode { Hex = 0, Dec = 1, Ascii = 2, Iso = 3, Eia = 4 };

// The character that stands for a byte a text mode cannot show (U+0080), and that gives the byte 0
// when typed back in.
inline constexpr std::string_view kPlaceholderChar = "\xC2\x80";

// Text (UTF-8) to bytes. Hex and Dec: blank-separated tokens (CR LF counts as a blank), each read
// from its leading digits and rounded half to even; a token without digits or outside 0..255 gives
// 0. Ascii: one byte per character, the low byte of its UTF-16 code, the placeholder giving 0.
// Iso and Eia: as Ascii, then converted from ASCII to that code.
std::string ConvertToBinary(std::string_view text, ByteMode mode);

// Bytes to text (UTF-8). Hex: "HH " per byte, CR LF after every 16th; Dec: "DDD " per byte, CR LF
// after every 12th; Ascii: the character of bytes 1..127, the placeholder for 0 and 128..255; Iso
// and Eia: converted to ASCII first, then as Ascii. At most 51,200 characters are shown.
std::string ConvertToText(std::string_view bytes, ByteMode mode);

// "#,##0": 1234 -> "1,234".
std::string GroupedCount(std::int64_t n);

// Each byte as two upper-case hex digits and a blank: the trace form of what went to the port.
std::string HexText(std::string_view bytes);

} // namespace qz::capture2
