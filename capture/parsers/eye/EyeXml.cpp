/*
 * Loads XML into a pugixml tree and walks its elements in document order, each parent before its
 * children. Load reads a file and hands the bytes to LoadBytes, which decodes and parses them;
 * both leave the reason for a failure in error_. Walk gives the visitor Elements that point back
 * into the tree for Attr, HasAttr and Enclosing, so these work only until the next LoadBytes or
 * the end of the EyeXml object.
 */
#include "capture/parsers/eye/EyeXml.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <pugixml.hpp>


namespace qz::parsers::eye {

struct EyeXml::Doc {
    pugi::xml_document doc;
};

EyeXml::EyeXml() : doc_(std::make_unique<Doc>()) {}
// Defined here because deleting the Doc needs its complete type.
EyeXml::~EyeXml() = default;

namespace {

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
        // Only direct text counts: an element holding "1", a child element with "2", then "3" gets
        // "13", and the child gets "2".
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
    // pugixml's constructor takes a non-const pointer, hence the cast; the callers here only read
    // through it.
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

} // namespace

std::string EyeXml::Element::Attr(std::string_view attr) const
{
    for (pugi::xml_attribute a : NodeOf(node).attributes())
        if (attr == a.name())
            return a.value();
    // A missing attribute and an empty one both give ""; HasAttr tells them apart.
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

// Climbs from the parent outward, so the nearest ancestor named in `names` wins and the element
// itself is not tested. Returns the position in `names`, or -1: for {"R", "L"}, an element inside
// "L" gives 1. Names are compared with their prefix.
int EyeXml::Element::Enclosing(std::initializer_list<std::string_view> names, Element* found) const
{
    int depthUp = depth;
    // The document node above the root is no element and ends the climb.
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
                    // The ancestor's text is not collected, so text left from an earlier use of
                    // `found` must go.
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
    // Emptied before decoding, so a refused document leaves no elements of the one before.
    doc_->doc.reset();
    // The instruments write Shift_JIS and seldom say so: a document that names no encoding (by a
    // mark or its declaration) is read as Shift_JIS, and one whose bytes are not text of their
    // encoding is refused, never passed on as it stands.
    const CheckedText text = DecodeXml(bytes_, XmlUndeclared::Cp932);
    if (!text.ok()) {
        error_ = text.error;
        return false;
    }
    // The text is UTF-8 by now, so the encoding is fixed here and not taken from the declaration.
    // load_buffer copies its input, so the tree does not depend on `text`.
    const pugi::xml_parse_result parsed = doc_->doc.load_buffer(
        text.text.data(), text.text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed) {
        // The offset counts in the decoded text, which can differ from the position in bytes_.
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
    // The root element has depth 1.
    WalkNode(doc_->doc, 1, visit);
}

} // namespace qz::parsers::eye
