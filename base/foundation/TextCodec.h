#pragma once
// Conversion between the UTF-8 text used inside the programs and the byte encodings of files,
// ports and sockets. CP932 is the Windows Japanese code page: it keeps the NEC/IBM rows and the
// wave dash that plain Shift_JIS would lose.
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Converts `bytes` from `fromCode` to `toCode` (iconv names). Returns nullopt when the input holds
// a sequence the source encoding does not define or that the target cannot represent.
std::optional<std::string> ConvertText(std::string_view bytes, const char* fromCode, const char* toCode);

// CP932 bytes to UTF-8. Undecodable bytes become U+FFFD so that a damaged record stays readable.
std::string FromCp932(std::string_view bytes);
// UTF-8 to CP932 bytes. Characters CP932 lacks become "?" (what Windows writes for them).
std::string ToCp932(std::string_view utf8);
// Strict forms: nullopt on any undecodable or unrepresentable character.
std::optional<std::string> FromCp932Strict(std::string_view bytes);
std::optional<std::string> ToCp932Strict(std::string_view utf8);

// Width of a UTF-8 text in CP932 bytes (half-width 1, full-width 2).
std::size_t Cp932Width(std::string_view utf8);

// The bytes of an XML document as an XML parser that tells UTF-8 and UTF-16 apart by itself can take
// them: a document whose declaration names Shift_JIS (or CP932, Windows-31J, ...) and that holds
// non-ASCII bytes is decoded to UTF-8 with `*decoded` set; any other comes back as it is. nullopt
// when such a document holds bytes that are not Shift_JIS.
std::optional<std::string> XmlBytesForParser(std::string_view bytes, bool* decoded);

} // namespace qz
