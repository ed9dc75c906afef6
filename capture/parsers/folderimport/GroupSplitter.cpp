#include "capture/parsers/folderimport/GroupSplitter.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

#include <array>

namespace qz::parsers::folderimport {

void GroupSplitter::NewInput()
{
    lineNo_ = 0;
    run_.OpenResultFile();
}

void GroupSplitter::Key(std::string_view date, std::string_view patient)
{
    // Most lines carry on the open file's date and patient: nothing is copied for them.
    if (date == date_ && patient == patient_)
        return;
    if (lineNo_ != 1)
        run_.OpenResultFile();
    date_ = date;
    patient_ = patient;
}

std::string DateDigits(std::string_view date)
{
    // Read once per line of inputs of millions of lines: the parts are looked at in place, and the
    // usual shape, "YYYY/MM/DD" (or with "-"), is put together at once.
    if (char ymd[8]; UsualDateDigits(date, ymd))
        return std::string(ymd, sizeof ymd);
    const std::string_view t = TrimView(date);
    std::array<std::string_view, 3> parts;
    std::size_t count = 0, from = 0;
    for (std::size_t i = 0; i <= t.size() && count <= 3; ++i) {
        if (i < t.size() && t[i] != '/' && t[i] != '-')
            continue;
        if (count < 3)
            parts[count] = t.substr(from, i - from);
        ++count;
        from = i + 1;
    }
    const auto& [year, month, day] = parts;
    if (count == 3 && year.size() == 4 && IsDigits(year) && IsDigits(month) && IsDigits(day) && month.size() <= 2 &&
        day.size() <= 2 && !month.empty() && !day.empty()) {
        std::string out(year);
        out.append(2 - month.size(), '0').append(month);
        out.append(2 - day.size(), '0').append(day);
        return out;
    }
    std::string out;
    out.reserve(t.size());
    for (char c : t)
        if (c != '/' && c != '-')
            out += c;
    return out;
}

} // namespace qz::parsers::folderimport
