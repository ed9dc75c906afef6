#include "capture/parsers/HeaderLineTable.h"

namespace qz::parsers {

namespace {

struct Format {
    std::string_view codes[2];
    capture::HeaderLines lines;
};

// Kinds stand after the STX (or the blank that takes its place) of each line, or at the start of
// the record.
const Format kFormats[] = {
    // UF-1000i / UF-500i: "DS44" opens a sample, its entry records follow.
    {{"1070"}, {1, {"DS44"}, {"DP44", "DD44", "DQ44"}}},
    // XN-350/450/550: the sample text "D1U", its result text "D2U".
    {{"1900"}, {1, {"D1U"}, {"D2U"}}},
    // Clinitek 500 / Advantus: "P|1" names the sample, "P|2" its strip, the results follow.
    {{"0320"}, {capture::HeaderLines::kRecordStart, {"P|1|"}, {"P|2|"}}},
    // Piccolo Classic: the patient line of a printed report; every line after it is its report's.
    {{"1780"}, {std::string_view::npos, {"PATIENT #:"}, {}}},
    // FT-01 tonometer in its line layout (the receive loop applies it to that layout only): the
    // "TOMEY" line names the patient and date, the pressure lines after it are its values.
    {{"2620"}, {std::string_view::npos, {"TOMEY"}, {}}},
};

} // namespace

const capture::HeaderLines* HeaderLinesOf(std::string_view code)
{
    for (const Format& f : kFormats)
        for (std::string_view c : f.codes)
            if (!c.empty() && c == code)
                return &f.lines;
    return nullptr;
}

} // namespace qz::parsers
