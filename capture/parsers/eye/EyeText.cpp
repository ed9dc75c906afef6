/*
 * Turns 12-hour times and month/day/year dates into compact digit text and sets the patient of a
 * measurement. Time12 and DateMdy split the text and join the parts that Hour24 and Mask0 have
 * padded; an empty result means the text had the wrong form. MdyIsDate tests what DateMdy makes of
 * a text.
 */
#include "capture/parsers/eye/EyeText.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

#include <vector>

namespace qz::parsers::eye {

std::string Mask0(std::string_view text, std::size_t width)
{
    const std::string t = qz::Trim(text);
    if (!IsDigits(t) || t.empty())
        return std::string(text);
    std::string digits = ShortestNumber(t);
    // Padding only lengthens: "123" at width 2 stays "123".
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string Hour24(std::string_view hour, bool pm)
{
    const std::string h = qz::Trim(hour);
    if (h.empty() || h.size() > 2 || !IsDigits(h))
        return {};
    // The checks above leave one or two digits, so stoi cannot throw.
    const int value = std::stoi(h);
    if (value > 12)
        return {};
    // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM 12 and 1
    // PM 13.
    const int h24 = value % 12 + (pm ? 12 : 0);
    return std::string{static_cast<char>('0' + h24 / 10), static_cast<char>('0' + h24 % 10)};
}

namespace {

// The ":" parts of a 12-hour time with its markers taken out.
std::vector<std::string> Time12Parts(std::string_view text)
{
    return qz::Split(qz::Trim(qz::ReplaceAll(qz::ReplaceAll(text, "AM", ""), "PM", "")), ':');
}

} // namespace

bool Time12WithoutSeconds(std::string_view text)
{
    const bool am = text.find("AM") != std::string_view::npos, pm = text.find("PM") != std::string_view::npos;
    return (am || pm) && Time12Parts(text).size() < 3;
}

std::string Time12(std::string_view text)
{
    const bool am = text.find("AM") != std::string_view::npos;
    const bool pm = text.find("PM") != std::string_view::npos;
    // Equal means neither marker or both.
    if (am == pm)
        return {};
    const std::vector<std::string> parts = Time12Parts(text);
    if (parts.size() != 3)
        return {};
    const std::string hour = Hour24(parts[0], pm);
    if (hour.empty())
        return {};
    return hour + Mask0(qz::Trim(parts[1]), 2) + Mask0(qz::Trim(parts[2]), 2);
}

std::string DateMdy(std::string_view text)
{
    const std::vector<std::string> parts = qz::Split(qz::Trim(text), '/');
    if (parts.size() < 3)
        return {};
    // "4/5/2013" gives "20130405", and a short year is padded, not completed: "13" gives "0013".
    // Parts past the third are ignored.
    return Mask0(qz::Trim(parts[2]), 4) + Mask0(qz::Trim(parts[0]), 2) + Mask0(qz::Trim(parts[1]), 2);
}

bool MdyIsDate(std::string_view text)
{
    const std::string ymd = DateMdy(text);
    // "2026/12/31" comes out as "0031202612", ten characters and so no date.
    return ymd == "00000000" || qz::IsYmdDate(ymd);
}

void EyePatient(ParseRun& run, const std::string* cut)
{
    if (cut) {
        run.SetPatientIdAsCut(*cut);
        return;
    }
    // Set before the command-line rule, so that an ID already on the line is not carried over.
    run.line.KanjyaId = "0";
    run.ApplyCommandLinePatient();
}

} // namespace qz::parsers::eye
