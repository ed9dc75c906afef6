/*
 * Fills line templates with escaped values and collects them in text_, to which Bytes adds the
 * byte-order mark.
 */
#include "main/send/healthcheck/XmlLines.h"

#include <stdexcept>

#include "base/foundation/Text.h"

namespace qz::send {

void XmlLines::Add(int indent, std::string_view text, const XmlValues& values)
{
    text_.append(static_cast<size_t>(indent), ' ');
    for (size_t i = 0; i < text.size();) {
        size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            text_ += text.substr(i);
            break;
        }
        size_t close = text.find('}', open);
        // An unclosed brace or unknown name is a mistake in the template, so it throws; the part
        // of the line already appended stays in text_.
        if (close == std::string_view::npos) throw std::logic_error("unclosed value in a document line");
        text_ += text.substr(i, open - i);
        auto it = values.find(text.substr(open + 1, close - open - 1));
        if (it == values.end()) throw std::logic_error("document line names an unknown value");
        text_ += qz::XmlEscape(it->second, qz::XmlLineBreaks::Drop, qz::XmlApostrophe::AsIs);
        // Scanning goes on in the template, so braces inside a value are never taken as a name.
        i = close + 1;
    }
    text_ += "\r\n";
}

void XmlLines::Add(std::span<const XmlLine> lines, const XmlValues& values)
{
    for (const XmlLine& l : lines) Add(l.indent, l.text, values);
}

std::string XmlLines::Bytes() const { return "\xEF\xBB\xBF" + text_; }

} // namespace qz::send
