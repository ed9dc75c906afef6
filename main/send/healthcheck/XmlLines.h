#pragma once
// A document written line by line as the submission format lays it out, so its bytes come out the
// same every time: UTF-8 behind a byte-order mark, indentation in blanks, CR LF after every line
// (the last one included). The lines are data: "{name}" in a line's text stands for a value, which
// goes in with & < > " as entities (an apostrophe stays as it is: every attribute is in double
// quotes).
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace qz::send {

struct XmlLine {
    int indent;
    const char* text;
};

using XmlValues = std::map<std::string, std::string, std::less<>>;

class XmlLines {
public:
    void Add(int indent, std::string_view text, const XmlValues& values = {});
    void Add(std::span<const XmlLine> lines, const XmlValues& values = {});
    // The file's bytes: the byte-order mark and the lines.
    std::string Bytes() const;

private:
    std::string text_;
};

} // namespace qz::send
