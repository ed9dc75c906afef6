#include "capture/parsers/folderimport/GroupSplitter.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

namespace qz::parsers::folderimport {

void GroupSplitter::NewInput()
{
    lineNo_ = 0;
    run_.OpenResultFile();
}

void GroupSplitter::Key(std::string_view date, std::string_view patient)
{
    if ((date != date_ || patient != patient_) && lineNo_ != 1)
        run_.OpenResultFile();
    date_ = date;
    patient_ = patient;
}

std::string DateDigits(std::string_view date)
{
    const std::string t = Trim(date);
    const std::vector<std::string> parts = Split(ReplaceAll(t, "-", "/"), '/');
    if (parts.size() == 3 && parts[0].size() == 4 && IsDigits(parts[0]) && IsDigits(parts[1]) &&
        IsDigits(parts[2]) && parts[1].size() <= 2 && parts[2].size() <= 2 && !parts[1].empty() &&
        !parts[2].empty())
        return parts[0] + std::string(2 - parts[1].size(), '0') + parts[1] + std::string(2 - parts[2].size(), '0') +
               parts[2];
    return RemoveAll(RemoveAll(t, "/"), "-");
}

} // namespace qz::parsers::folderimport
