#include "main/settings/SlotRules.h"

#include "base/foundation/Text.h"

#include <cmath>

namespace qz::settings {

std::optional<long> NumberOf(std::string_view text)
{
    if (!qz::IsNumeric(text)) return std::nullopt;
    return std::lrint(qz::Val(text));
}

bool IsConfiguredSlot(std::string_view mcd, std::string_view name)
{
    if (mcd < std::string_view("0010")) return false;
    return !(mcd == "0010" && name == "機器10");
}

} // namespace qz::settings
