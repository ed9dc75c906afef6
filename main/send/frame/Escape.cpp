#include "main/send/frame/Escape.h"

#include "base/foundation/Text.h"

namespace qz::send {

std::string Hl7Escape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\E\\"; break;
        case '|': out += "\\F\\"; break;
        case '^': out += "\\S\\"; break;
        case '&': out += "\\T\\"; break;
        case '~': out += "\\R\\"; break;
        case '\r':
        case '\n': break;
        default: out += c;
        }
    }
    return out;
}

std::string QuotedCsv(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {
template <typename Fields>
std::string JoinQuoted(const Fields& fields)
{
    std::string line;
    for (std::string_view f : fields) line += (line.empty() ? "" : ",") + QuotedCsv(f);
    return line + "\r\n";
}
} // namespace

std::string QuotedCsvLine(std::initializer_list<std::string_view> fields) { return JoinQuoted(fields); }

std::string QuotedCsvLine(const std::vector<std::string>& fields) { return JoinQuoted(fields); }

std::string XmlEscape(std::string_view text) { return qz::XmlEscape(text, qz::XmlLineBreaks::Drop); }

std::string XmlElement(std::string_view tag, std::string_view text)
{
    std::string t(tag);
    return "<" + t + ">" + XmlEscape(text) + "</" + t + ">\r\n";
}

} // namespace qz::send
