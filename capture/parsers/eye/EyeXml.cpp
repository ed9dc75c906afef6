#include "capture/parsers/eye/EyeXml.h"

#include "main/foundation/AtomicFile.h"
#include "main/foundation/Text.h"
#include "main/foundation/TextCodec.h"

#include <pugixml.hpp>


namespace qz::parsers::eye {

struct EyeXml::Doc {
    pugi::xml_document doc;
};

EyeXml::EyeXml() : doc_(std::make_unique<Doc>()) {}
EyeXml::~EyeXml() = default;

namespace {

// The encoding named by the XML declaration, upper-cased; "" when none is named.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml" && bytes.substr(0, 8) != "\xEF\xBB\xBF<?xml")
        return {};
    const std::size_t end = bytes.find("?>");
    const std::string_view decl = bytes.substr(0, end);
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

bool IsShiftJis(const std::string& name)
{
    return name == "SHIFT_JIS" || name == "SHIFT-JIS" || name == "SJIS" || name == "CP932" ||
           name == "WINDOWS-31J" || name == "MS932" || name == "X-SJIS";
}

bool Ascii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string_view Local(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void WalkNode(const pugi::xml_node& parent, int depth, const std::function<void(const EyeXml::Element&)>& visit)
{
    for (pugi::xml_node node : parent.children()) {
        if (node.type() != pugi::node_element)
            continue;
        EyeXml::Element e;
        e.name = node.name();
        e.local = Local(e.name);
        e.depth = depth;
        e.node = node.internal_object();
        // The element's own text: its text and CDATA children joined.
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                e.text += child.value();
        visit(e);
        WalkNode(node, depth + 1, visit);
    }
}

pugi::xml_node NodeOf(const void* node)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

} // namespace

std::string EyeXml::Element::Attr(std::string_view attr) const
{
    for (pugi::xml_attribute a : NodeOf(node).attributes())
        if (attr == a.name())
            return a.value();
    return {};
}

bool EyeXml::Element::HasAttr(std::string_view attr) const
{
    for (pugi::xml_attribute a : NodeOf(node).attributes())
        if (attr == a.name())
            return true;
    return false;
}

bool EyeXml::Load(const std::filesystem::path& file)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        bytes_.clear();
        error_ = "cannot read " + file.string();
        return false;
    }
    return LoadBytes(std::move(bytes));
}

int EyeXml::Element::Enclosing(std::initializer_list<std::string_view> names, Element* found) const
{
    int depthUp = depth;
    for (pugi::xml_node up = NodeOf(node).parent(); up && up.type() == pugi::node_element; up = up.parent()) {
        --depthUp;
        int index = 0;
        for (std::string_view n : names) {
            if (n == up.name()) {
                if (found) {
                    found->name = up.name();
                    found->local = Local(found->name);
                    found->depth = depthUp;
                    found->node = up.internal_object();
                    found->text.clear();
                }
                return index;
            }
            ++index;
        }
    }
    return -1;
}

bool EyeXml::LoadBytes(std::string bytes)
{
    bytes_ = std::move(bytes);
    error_.clear();
    doc_->doc.reset();
    const std::string declared = DeclaredEncoding(bytes_);
    pugi::xml_parse_result parsed;
    const unsigned options = pugi::parse_default | pugi::parse_declaration;
    if (IsShiftJis(declared) && !Ascii(bytes_)) {
        const std::optional<std::string> text = FromCp932Strict(bytes_);
        if (!text) {
            error_ = "bytes that are not Shift_JIS";
            return false;
        }
        parsed = doc_->doc.load_buffer(text->data(), text->size(), options, pugi::encoding_utf8);
    } else {
        // UTF-8 (the default), UTF-16 with its mark: the parser tells them apart itself.
        parsed = doc_->doc.load_buffer(bytes_.data(), bytes_.size(), options, pugi::encoding_auto);
    }
    if (!parsed) {
        error_ = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    if (!doc_->doc.document_element()) {
        error_ = "no element";
        return false;
    }
    return true;
}

void EyeXml::Walk(const std::function<void(const Element&)>& visit) const
{
    WalkNode(doc_->doc, 1, visit);
}

} // namespace qz::parsers::eye
