/*
 * Cuts bracketed-key CSV text into BracketLine records and turns date and time lines into fields
 * of the run's line. ReadBracketCsv tags each line it keeps with its key's index; ReadBracketLines
 * keeps all lines with key 0, leaving the key to KeyIn. TomeyDate and TomeyTime read element 1 of
 * such a record.
 */
#include "capture/parsers/eye/BracketCsv.h"

#include "capture/parsers/eye/EyeText.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextLines.h"

namespace qz::parsers::eye {

const std::string& BracketLine::Element(std::size_t n) const
{
    // Static, so the reference returned for a short line outlives the call.
    static const std::string empty;
    return n < elements.size() ? elements[n] : empty;
}

std::optional<std::size_t> BracketLine::KeyIn(std::span<const std::string_view> keys) const
{
    // A key holds no ",", so it lies inside one element.
    for (std::size_t k = 0; k < keys.size(); ++k)
        for (const std::string& e : elements)
            if (e.find(keys[k]) != std::string::npos)
                return k;
    return std::nullopt;
}

std::vector<BracketLine> ReadBracketCsv(std::string_view text, std::span<const std::string_view> keys)
{
    std::vector<BracketLine> lines;
    qz::ForEachLine(text, [&](std::string_view line) {
        // Table order decides, not the place in the line, so a key whose text contains another
        // key's must stand before it.
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (line.find(keys[k]) == std::string_view::npos)
                continue;
            lines.push_back({k, qz::Split(line, ',')});
            break;
        }
    });
    return lines;
}

std::vector<BracketLine> ReadBracketLines(std::string_view text)
{
    std::vector<BracketLine> lines;
    qz::ForEachLine(text, [&](std::string_view line) { lines.push_back({0, qz::Split(line, ',')}); });
    return lines;
}

void TomeyDate(ParseRun& run, const BracketLine& line)
{
    const std::string value = qz::Trim(line.Element(1));
    run.line.KensaYmd = value.empty() ? run.Ctx().Now().Ymd() : DateMdy(value);
}

void TomeyTime(ParseRun& run, const BracketLine& line)
{
    const std::string value = qz::Trim(line.Element(1));
    // Skips the stamp's first eight characters and takes the next six as the time.
    run.line.KensaHm = value.empty() ? run.Ctx().Now().Stamp().substr(8, 6) : Time12(value);
}

} // namespace qz::parsers::eye
