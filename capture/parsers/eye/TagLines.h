#pragma once
// The eye instruments' link-folder files read the way their own software reads them: as lines of
// text (CR LF, CR or a lone LF ends one), each searched for the texts of the tags it may carry.
// A value is cut from the line that holds its start text, `skip` characters past that text, up to
// the first end tag behind it on the same line; only the first start text of a line counts. A
// start text found without its end tag on the line means the file is not the instrument's: the
// reading throws NotTheFormat and the file is set aside with that reason. The devices write a
// reading off their scale with a bare "<" or ">", which no XML reader would take.
//
// Usage:
//   ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
//       if (auto v = line.Element("nsCommon:Date")) date = *v;          // <nsCommon:Date>..</..>
//       if (auto v = line.Value("<nsREF:Sphere unit=", "</nsREF:Sphere>", 4)) sphere = *v;
//       if (auto no = line.Fixed("<nsREF:List No=", 3)) entry = *no;   // quotation marks removed
//       if (line.Has("<nsTM:R>")) eye = 'R';
//   });
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::parsers::eye {

// The file's bytes decoded as its declaration says (Shift_JIS when it names none), every byte
// checked; throws NotTheFormat for bytes that are not text of that encoding.
std::string DecodeTagText(std::string_view bytes);

class TagLine {
public:
    explicit TagLine(std::string_view line) : line_(line) {}
    std::string_view Text() const { return line_; }
    bool Has(std::string_view text) const { return line_.find(text) != std::string_view::npos; }
    // The value behind the first `start` of the line (`skip` characters past it) up to the next
    // `close`, as written (no character reference decoded); nullopt when the line lacks `start`.
    std::optional<std::string> Value(std::string_view start, std::string_view close, std::size_t skip = 0) const;
    // The value of "<name>" ... "</name>".
    std::optional<std::string> Element(std::string_view name) const;
    // The `width` characters behind the first `start`, every quotation mark removed.
    std::optional<std::string> Fixed(std::string_view start, std::size_t width) const;

private:
    std::string_view line_;
};

// Calls `visit` with each line of `text`, in order.
void ForEachTagLine(std::string_view text, const std::function<void(const TagLine&)>& visit);

// `line` without its quotation marks and TABs (the form some values are cut from).
std::string Unquoted(std::string_view line);

} // namespace qz::parsers::eye
