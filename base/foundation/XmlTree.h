#pragma once
// XML documents read from outside: parsed with a bound on their nesting, and walked without
// recursion, so that no document, however deep, can use up the stack.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace qz {

// No instrument or site writes documents nested anywhere near this deep; a deeper one is malformed.
inline constexpr int kXmlDepthLimit = 20000;

// Parses UTF-8 text into `doc` (pugixml's `options`, read as UTF-8 whatever a declaration says).
// Returns "" when it is read, or why it is refused: a control character in the text
// (XmlControlFault), a reference XML does not define (XmlReferenceFault), the parser's own
// description with the byte it stopped at, or a nesting deeper than kXmlDepthLimit (the document is
// then left empty).
std::string LoadXmlText(pugi::xml_document& doc, std::string_view utf8, unsigned options = pugi::parse_default);

// Why `utf8` is no XML text for a reader to take, or "": it holds a control character that XML
// has no place for (below a blank, but TAB, LF and CR), as it is written anywhere or by a character
// reference ("&#0;", "&#x1B;") in the text or an attribute. A NUL is no XML character at all, and
// pugixml would hand the text over cut at it. DEL and the C1 controls are XML characters and are
// read; "&#" inside a comment, a CDATA section or a processing instruction is text, no reference.
std::string XmlControlFault(std::string_view utf8);

// Why `utf8` is no XML text for a reader to take, or "": it holds an entity reference ("&xx;")
// that XML does not define. Only the five standard ones ("&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;") and character references mean anything without a DTD; a reader would keep any other
// as it stands, and a patient ID or a value would be stored with it. A "&" that begins no reference
// at all is left to the reader.
std::string XmlReferenceFault(std::string_view utf8);

// A one-line value as written (between its quotes, or between two tags) with its references read:
// the five standard entities and the character references as UTF-8. nullopt when a reference is
// none XML defines (XmlReferenceFault) or stands for a control character, a line end or a tab
// ("64&#10;65" is no patient's ID, and without its line end it would be another's).
std::optional<std::string> XmlDecodedText(std::string_view written);

// The elements below `root` in document order, without recursion. `enter` says whether to go
// below an element; `leave`, when given, runs for each element entered once its elements are done.
void WalkElements(const pugi::xml_node& root, const std::function<bool(const pugi::xml_node&)>& enter,
                  const std::function<void(const pugi::xml_node&)>& leave = {});

} // namespace qz
