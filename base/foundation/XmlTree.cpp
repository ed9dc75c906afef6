#include "base/foundation/XmlTree.h"

#include "base/foundation/Text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace qz {

namespace {

// The controls that are no XML character: those below a blank but TAB, LF and CR. DEL and the C1
// controls (U+007F to U+009F) are characters of XML, and CP932's single byte 0x80 reads as U+0080.
bool IsControl(unsigned long c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

std::string ControlText(unsigned long c, std::size_t at)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", c);
    return std::string("制御文字 ") + code + " があります (" + std::to_string(at + 1) + " バイト目)";
}

// The character a reference "&#...;" at `at` stands for; nullopt when none begins there or it is
// beyond Unicode (no control either way).
std::optional<unsigned long> Referenced(std::string_view text, std::size_t at)
{
    std::size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    unsigned long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] != ';'; ++i, ++digits) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (i >= text.size() || digits == 0) return std::nullopt;
    return value;
}

// Where the comment, CDATA section or processing instruction that starts at `at` ends (its text
// is read as written: "&#" in it is no reference); npos when none starts there.
std::size_t LiteralSectionEnd(std::string_view text, std::size_t at)
{
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto& [open, close] : kSections) {
        if (text.substr(at, open.size()) != open) continue;
        const std::size_t end = text.find(close, at + open.size());
        return end == std::string_view::npos ? text.size() : end + close.size();
    }
    return std::string_view::npos;
}

constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || (static_cast<unsigned char>(c) & 0x80) != 0;
}

// The name of the entity reference "&name;" at `at`; empty when none begins there.
std::string_view EntityName(std::string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == at + 1 || end >= text.size() || text[end] != ';') return {};
    return text.substr(at + 1, end - at - 1);
}

std::optional<std::string_view> Standard(std::string_view name)
{
    for (const auto& [entity, text] : kEntities)
        if (name == entity) return text;
    return std::nullopt;
}


} // namespace

std::string XmlReferenceFault(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (utf8[at] == '<')
            if (const std::size_t end = LiteralSectionEnd(utf8, at); end != std::string_view::npos) {
                at = end - 1;
                continue;
            }
        if (utf8[at] != '&') continue;
        const std::string_view name = EntityName(utf8, at);
        if (!name.empty() && !Standard(name))
            return "未定義の実体参照 &" + std::string(name) + "; があります (" + std::to_string(at + 1) + " バイト目)";
    }
    return {};
}

std::optional<std::string> XmlDecodedText(std::string_view written)
{
    std::string out;
    out.reserve(written.size());
    for (std::size_t at = 0; at < written.size(); ++at) {
        if (written[at] != '&') {
            out += written[at];
            continue;
        }
        if (written.substr(at + 1, 1) == "#") {
            const std::optional<unsigned long> c = Referenced(written, at);
            // A value is one line: a reference to a line end or a tab is no character of it.
            if (!c || *c < 0x20 || (*c >= 0xD800 && *c <= 0xDFFF)) return std::nullopt;
            AppendUtf8(static_cast<char32_t>(*c), out);
            at = written.find(';', at);
            continue;
        }
        const std::string_view name = EntityName(written, at);
        if (name.empty()) {
            out += '&';  // no reference: a reader takes it as it stands
            continue;
        }
        const std::optional<std::string_view> text = Standard(name);
        if (!text) return std::nullopt;
        out += *text;
        at += name.size() + 1;
    }
    return out;
}

std::string XmlControlFault(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size(); ++at)
        if (IsControl(static_cast<unsigned char>(utf8[at]))) return ControlText(static_cast<unsigned char>(utf8[at]), at);
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (utf8[at] == '<')
            if (const std::size_t end = LiteralSectionEnd(utf8, at); end != std::string_view::npos) {
                at = end - 1;
                continue;
            }
        if (utf8[at] == '&' && utf8.substr(at + 1, 1) == "#")
            if (const std::optional<unsigned long> c = Referenced(utf8, at); c && IsControl(*c)) return ControlText(*c, at);
    }
    return {};
}

std::string LoadXmlText(pugi::xml_document& doc, std::string_view utf8, unsigned options)
{
    doc.reset();
    if (std::string fault = XmlControlFault(utf8); !fault.empty()) return fault;
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        doc.reset();
        return std::string(parsed.description()) + " (" + std::to_string(parsed.offset + 1) + " バイト目)";
    }
    // pugixml parses and frees without recursion; the bound keeps every walk of the tree short.
    int depth = 0, deepest = 0;
    WalkElements(
        doc,
        [&](const pugi::xml_node&) {
            deepest = std::max(deepest, ++depth);
            return deepest <= kXmlDepthLimit;
        },
        [&](const pugi::xml_node&) { --depth; });
    if (deepest <= kXmlDepthLimit) {
        // A document that declares its type may define entities: its reader, which asked for the
        // declaration, decides on it (none expands them).
        if ((options & pugi::parse_doctype) != 0 &&
            doc.find_node([](const pugi::xml_node& n) { return n.type() == pugi::node_doctype; }))
            return {};
        if (std::string fault = XmlReferenceFault(utf8); !fault.empty()) {
            doc.reset();
            return fault;
        }
        return {};
    }
    doc.reset();
    return "要素の入れ子が " + std::to_string(kXmlDepthLimit) + " 段を超えています";
}

void WalkElements(const pugi::xml_node& root, const std::function<bool(const pugi::xml_node&)>& enter,
                  const std::function<void(const pugi::xml_node&)>& leave)
{
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element && enter(n)) {
            if (pugi::xml_node child = n.first_child()) {
                n = child;
                continue;
            }
            if (leave)
                leave(n);
        }
        // On to the next sibling, or up to the nearest element entered that has one, leaving each
        // element whose last child is done.
        while (!n.next_sibling()) {
            n = n.parent();
            if (!n || n == root)
                return;
            if (leave)
                leave(n);
        }
        n = n.next_sibling();
    }
}

} // namespace qz
