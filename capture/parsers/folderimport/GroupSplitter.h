#pragma once
// One result file per run of consecutive lines of one examination date and one patient: the
// outside-lab and laboratory imports cut their inputs this way. The first line of an input never
// starts a new file (the input's own file was opened for it).
#include "capture/parsers/ParseFrame.h"
#include "base/foundation/Text.h"

#include <cstring>
#include <string>
#include <string_view>

namespace qz::parsers::folderimport {

class GroupSplitter {
public:
    explicit GroupSplitter(ParseRun& run) : run_(run) {}
    // A new input: its lines start counting from 1 in a result file of their own.
    void NewInput();
    // A line of the input (blank ones too: they move the count on).
    void CountLine() { ++lineNo_; }
    // The line's date and patient (trimmed by the caller): a change after the input's first line
    // closes the open result file and opens the next one.
    void Key(std::string_view date, std::string_view patient);

private:
    ParseRun& run_;
    int lineNo_ = 0;
    std::string date_, patient_;
};

// An examination date as eight digits: "/" and "-" removed, a one-digit month or day filled with
// a zero ("2024/3/5" -> "20240305"); text of another shape only loses its separators.
std::string DateDigits(std::string_view date);
// The same eight digits into `ymd` for the usual shape alone, "YYYY/MM/DD" or with "-" (blanks
// around it allowed), without making a text; false for every other shape, which DateDigits reads.
inline bool UsualDateDigits(std::string_view date, char (&ymd)[8])
{
    const std::string_view t = TrimView(date);
    const auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    const auto separator = [&](std::size_t i) { return t[i] == '/' || t[i] == '-'; };
    if (!(t.size() == 10 && separator(4) && separator(7) && digit(0) && digit(1) && digit(2) && digit(3) &&
          digit(5) && digit(6) && digit(8) && digit(9)))
        return false;
    std::memcpy(ymd, t.data(), 4);
    std::memcpy(ymd + 4, t.data() + 5, 2);
    std::memcpy(ymd + 6, t.data() + 8, 2);
    return true;
}

} // namespace qz::parsers::folderimport
