/*
 * Reads a patient's lab-value file: it derives the file name from the typed ID, decodes and splits
 * the content, and matches the lines to the form's item names. ParseLabo passes each line after
 * the two headers to SplitLaboLine, which cleans the value through CleanLaboValue; LaboFills then
 * joins the result with the map table. TeiseiEdit is a separate step that brings urine marks into
 * the notation of the lists. The functions share no state but the constant mark table.
 */
#include "main/healthcheck/LaboFile.h"

#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/healthcheck/Measures.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qz::healthcheck {
namespace {

constexpr std::string_view kColon = "：";

// The whole text must equal `from`. The two result columns differ only for "正常", which is "-" in
// general but "+/-" for urobilinogen.
struct Mark {
    std::string_view from, general, urobilinogen;
};

constexpr std::array<Mark, 33> kMarks = {{
    {"(-)", "-", "-"},
    {"正常", "-", "+/-"}, {"(正常)", "-", "+/-"},
    {"(+-)", "+/-", "+/-"}, {"-+", "+/-", "+/-"}, {"-/+", "+/-", "+/-"}, {"(-+)", "+/-", "+/-"},
    {"(-/+)", "+/-", "+/-"},
    {"(+)", "+", "+"}, {"1+", "+", "+"}, {"+1", "+", "+"}, {"(1+)", "+", "+"}, {"(+1)", "+", "+"},
    {"(++)", "++", "++"}, {"2+", "++", "++"}, {"+2", "++", "++"}, {"(2+)", "++", "++"}, {"(+2)", "++", "++"},
    {"(+++)", "+++", "+++"}, {"3+", "+++", "+++"}, {"+3", "+++", "+++"}, {"(3+)", "+++", "+++"},
    {"(+3)", "+++", "+++"},
    {"(++++)", "++++", "++++"}, {"4+", "++++", "++++"}, {"+4", "++++", "++++"}, {"(4+)", "++++", "++++"},
    {"(+4)", "++++", "++++"},
    {"(+++++)", "+++++", "+++++"}, {"5+", "+++++", "+++++"}, {"+5", "+++++", "+++++"},
    {"(5+)", "+++++", "+++++"}, {"(+5)", "+++++", "+++++"},
}};

} // namespace

std::optional<std::string> LaboPatientId(std::string_view typed)
{
    const std::string_view t = TrimView(typed);
    if (!IsNumeric(t))
        return std::nullopt;
    // Plain digits are handled as text, so a long ID loses no digits to a double; "000" becomes
    // "0". Other numeric forms go through NumberOf, which turns "12.0" into "12".
    if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto first = t.find_first_not_of('0');
        return first == std::string_view::npos ? std::string("0") : std::string(t.substr(first));
    }
    auto n = NumberOf(t);
    if (!n)
        return std::nullopt;
    return PlainDecimal(*n);
}

std::string LaboFileName(std::string_view id)
{
    return std::string(id) + ".lab";
}

std::string CleanLaboValue(std::string_view value)
{
    std::string rest;
    for (char c : value)
        if (c != 'H' && c != 'L' && c != '_')
            rest.push_back(c);
    // The size comparison tells whether anything was removed. "L_120" gives "120", while "HIGH"
    // would leave "IG" and is therefore returned whole.
    if (rest.size() != value.size() && IsNumeric(rest))
        return rest;
    return std::string(value);
}

LaboLine SplitLaboLine(std::string_view line)
{
    const auto first = line.find(kColon);
    // A line without a colon still yields an entry, with the whole line as its name and an empty
    // value.
    if (first == std::string_view::npos)
        return {Trim(line), ""};
    std::string_view value = line.substr(first + kColon.size());
    const auto second = value.find(kColon);
    // Whatever follows a second colon is dropped: "GLU：98H：mg/dL" gives the name "GLU" and the
    // value "98".
    if (second != std::string_view::npos)
        value = value.substr(0, second);
    return {Trim(line.substr(0, first)), CleanLaboValue(TrimView(value))};
}

LaboContent ParseLabo(std::string_view bytes)
{
    // Decoding comes before any matching, because the second byte of a CP932 character can equal
    // "H", "L" or "_".
    const std::string text = FromCp932(bytes);
    LaboContent out;
    const bool lfEnds = text.find('\r') == std::string::npos;
    std::size_t pos = 0;
    while (pos < text.size() && out.count < kLaboMaxLines) {
        // A line ends at CR (CR LF counts as one end); a lone LF stays part of the line, unless
        // the file has no CR at all: one saved with LF line ends would otherwise be one line and
        // lose every value but the first.
        const auto end = lfEnds ? text.find('\n', pos) : text.find('\r', pos);
        const std::string_view line =
            std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        ++out.count;
        // Header lines are counted but not stored, and blank lines count too, which keeps lines[n
        // - 3] equal to line n.
        if (out.count >= 3)
            out.lines.push_back(SplitLaboLine(line));
        if (end == std::string::npos)
            break;
        // A line end at the very end of the text brings pos to its size and ends the loop, so no
        // extra empty line is added.
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return out;
}

std::string TeiseiEdit(std::string_view mode, std::string_view value)
{
    const bool uro = mode == "2";
    const std::string_view v = uro ? value : TrimView(value);
    if (v.empty())
        return {};
    for (const Mark& m : kMarks)
        if (m.from == v)
            return std::string(uro ? m.urobilinogen : m.general);
    // Marks already in list notation, such as "+", are not in the table and pass through here.
    return std::string(v);
}

std::vector<LaboFill> LaboFills(const SettingsTable& map, const LaboContent& content)
{
    std::vector<LaboFill> out;
    for (int r = 1; r <= map.Count(); ++r) {
        const std::string& fileName = map.Cell(r, 2);
        if (fileName.empty())
            continue;
        for (const LaboLine& line : content.lines) {
            // The first line of that name wins, even if its value is empty. A row without such a
            // line adds no entry, so a caller can tell a missing item from an empty one.
            if (line.name == fileName) {
                out.push_back({map.Cell(r, 1), line.value});
                break;
            }
        }
    }
    return out;
}

} // namespace qz::healthcheck
