// Cholestech LDX (2680): the result printout as text lines. The second line holds date and time,
// the "Name/ID" line the patient, every later line naming a test "name=value unit" one result.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"

#include <cstdlib>

namespace qz::parsers::rapidtest {

namespace {

// Searched in this order: the combined names before the names they contain.
constexpr std::pair<const char*, const char*> kTests[] = {
    {"non-HDL", "2680050"}, {"LDL/HDL", "2680060"}, {"TC/HDL", "2680070"}, {"AST/ALT", "2680110"},
    {"hs-CRP", "2680120"},  {"TC", "2680010"},      {"HDL", "2680020"},    {"TRG", "2680030"},
    {"LDL", "2680040"},     {"GLU", "2680080"},     {"ALT", "2680090"},    {"AST", "2680100"},
};

// " 5 Jan 2024    10:30 P.M." or " 15 Jan 2024    10:30 P.M.": the month name shows whether the day
// has one digit or two, and every later part stands one column further with two.
void DateAndTime(ParseRun& run, const std::string& text)
{
    const Columns line(text);
    const std::size_t shift = capture::MonthToNumber(line.Mid(4, 3)) != "  " ? 0 : 1;
    const std::string month = capture::MonthToNumber(line.Mid(4 + shift, 3));
    run.line.KensaYmd = FormatNumber(line.Mid(8 + shift, 4), "0000") + FormatNumber(month, "00") +
                        FormatNumber(line.Mid(1 + shift, 2), "00");
    std::string hour = line.Mid(16 + shift, 2);
    const std::string mark = Trim(RemoveAll(line.Mid(22 + shift, 4), "."));
    if (IsNumber(hour)) {
        const int h = std::atoi(Trim(hour).c_str());
        if (mark == "PM" && h >= 1 && h <= 11)
            hour = std::to_string(h + 12);
        else if (mark == "AM" && h == 12)
            hour = "0"; // midnight
    }
    run.line.KensaHm = FormatNumber(hour, "00") + FormatNumber(line.Mid(19 + shift, 2), "00") + "00";
}

// Value and unit behind the first "=": the value up to the next blank, then the next word.
void ValueAndUnit(const std::string& line, std::string& value, std::string& unit)
{
    std::size_t at = line.find('=') + 1;
    std::size_t end = line.find(' ', at);
    value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    unit.clear();
    if (end == std::string::npos)
        return;
    at = line.find_first_not_of(' ', end);
    if (at == std::string::npos)
        return;
    end = line.find(' ', at);
    unit = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

void CholestechLDXEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaHm.clear();
    run.OpenResultFile();
    bool named = false;
    const std::vector<std::string>& lines = run.Input().records;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        run.RawSaveWithRunStamp(lines[k], static_cast<int>(k));
        // The receiver cuts the printout at LF: an analyser that ends its lines with CR LF leaves
        // the CR on each, where it would make the patient number no number.
        const std::string line = lines[k].empty() || lines[k].back() != '\r' ? lines[k] : lines[k].substr(0, lines[k].size() - 1);
        if (k == 1)
            DateAndTime(run, line);
        if (line.find("Name/ID") != std::string::npos) {
            const std::string rest = Trim(RemoveAll(Trim(line), "Name/ID"));
            if (rest.empty())
                run.line.KanjyaId = "0";
            else if (IsNumber(rest))
                run.line.KanjyaId = ShortestNumber(rest);
            run.ApplyCommandLinePatient();
            named = true;
            continue;
        }
        if (!named || line.find('=') == std::string::npos)
            continue;
        for (const auto& [name, code] : kTests) {
            if (line.find(name) == std::string::npos)
                continue;
            std::string value, unit;
            ValueAndUnit(line, value, unit);
            run.line.KensaCd = code;
            run.line.KensaName = name;
            run.line.KensaDt = FullWidthSigns(IsNumber(value) ? FormatKeepDecimals(value) : value);
            run.line.Tani = unit;
            run.WriteItem();
            break;
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
