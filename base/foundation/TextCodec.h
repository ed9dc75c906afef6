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
// The same put at the end of `out`: a writer of many lines makes no string of each on the way.
void AppendCp932(std::string& out, std::string_view utf8);
// Strict forms: nullopt on any undecodable or unrepresentable character.
std::optional<std::string> FromCp932Strict(std::string_view bytes);
std::optional<std::string> ToCp932Strict(std::string_view utf8);

// Width of a UTF-8 text in CP932 bytes (half-width 1, full-width 2).
std::size_t Cp932Width(std::string_view utf8);

// Text read from a file whose every byte was checked: `text` is UTF-8 (no byte-order mark) and
// `error` is empty, or `error` says why the bytes are not text of their encoding (with the offset
// of the first byte that does not decode) and `text` is empty. A reader sets such a file aside
// with `error` as its reason; it never hands over a guess.
struct CheckedText {
    std::string text;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Shift_JIS (CP932) bytes, every byte checked. `placeOfFirst`: where the first of `bytes` lies in its
// file (a large file is decoded in parts), so that the error names the byte's place in the file.
CheckedText DecodeCp932(std::string_view bytes, std::size_t placeOfFirst = 0);
// The same check without making the text: empty when every byte decodes, else the error that
// DecodeCp932 gives for them (the same byte, named by the same place). A reader of large inputs
// that looks at a few of their columns checks every byte so and decodes only what it looks at.
std::string Cp932Fault(std::string_view bytes, std::size_t placeOfFirst = 0);
// UTF-8 bytes, every sequence checked; a leading byte-order mark is dropped.
CheckedText DecodeUtf8(std::string_view bytes, std::size_t placeOfFirst = 0);

// The encoding named by the XML declaration at the start of `bytes` (after any byte-order mark has
// been taken off), upper-cased; "" when none is named.
std::string DeclaredEncoding(std::string_view bytes);

// What an XML document is read as when neither a byte-order mark nor its declaration names an
// encoding: the reader's own format says (the XML rule is UTF-8; the instruments' files that never
// declare one are Shift_JIS).
enum class XmlUndeclared { Utf8, Cp932 };

// The bytes of an XML document decoded to UTF-8, every byte checked: a byte-order mark (UTF-8,
// UTF-16LE/BE) decides first, then a UTF-16 document's first "<?" without one, then the encoding
// the declaration names (Shift_JIS and its aliases as CP932), and `undeclared` when none is named.
// The declaration stays in `text`: hand it to the parser as UTF-8, not for it to guess.
CheckedText DecodeXml(std::string_view bytes, XmlUndeclared undeclared);

} // namespace qz
