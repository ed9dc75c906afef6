#include "base/foundation/XmlTree.h"

#include <algorithm>

namespace qz {

std::string LoadXmlText(pugi::xml_document& doc, std::string_view utf8, unsigned options)
{
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
    if (!parsed)
        return parsed.description();
    // pugixml parses and frees without recursion; the bound keeps every walk of the tree short.
    int depth = 0, deepest = 0;
    WalkElements(
        doc,
        [&](const pugi::xml_node&) {
            deepest = std::max(deepest, ++depth);
            return deepest <= kXmlDepthLimit;
        },
        [&](const pugi::xml_node&) { --depth; });
    if (deepest <= kXmlDepthLimit)
        return {};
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
