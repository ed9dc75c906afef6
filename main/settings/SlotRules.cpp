/*
 * Answers questions about device slots from their code, name and settings, and derives the
 * program's title from them. Codes are compared as text, leading zeros included, so "521" is not
 * "0521". Nothing here changes the settings.
 */
#include "main/settings/SlotRules.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::settings {

// Halves round to the even neighbour in the default rounding mode: "2.5" gives 2 and "3.5" gives
// 4.
std::optional<long> NumberOf(std::string_view text)
{
    if (!qz::IsNumeric(text)) return std::nullopt;
    return std::lrint(qz::Val(text));
}

bool IsConfiguredSlot(std::string_view mcd, std::string_view name)
{
    // This is a text comparison, so an empty code sorts below "0010" and counts as not configured.
    if (mcd < std::string_view("0010")) return false;
    // Code "0010" is refused only together with this one name; under another name the slot counts.
    return !(mcd == "0010" && name == "機器10");
}

bool BidirectionalSlot(std::string_view mcd, std::string_view orderXs)
{
    static constexpr std::array<std::string_view, 8> kBidirectional = {"0855", "0990", "1650", "1660",
                                                                       "1671", "2140", "2620", "2990"};
    static constexpr std::array<std::string_view, 4> kWithOrderLink = {"0980", "1160", "1190", "1730"};
    auto in = [mcd](const auto& codes) { return std::find(codes.begin(), codes.end(), mcd) != codes.end(); };
    // The second group needs `orderXs` to be exactly "1"; the first ignores it.
    return in(kBidirectional) || (in(kWithOrderLink) && orderXs == "1");
}

bool NetworkSlot(std::string_view mcd)
{
    // Only the network capture program serves 3110 and 3140 as well.
    static constexpr std::array<std::string_view, 16> kNetwork = {"0521", "1091", "1101", "1762", "2100", "2321",
                                                                  "2360", "2450", "2490", "2550", "2590", "2600",
                                                                  "2970", "3110", "3130", "3140"};
    return std::find(kNetwork.begin(), kNetwork.end(), mcd) != kNetwork.end();
}

bool JdomeMode(const qz::Settings& settings)
{
    // One matching slot among MC1 to MC10 is enough, whichever its position.
    for (int n = 1; n <= 10; ++n)
        if (settings.Get("MC" + std::to_string(n), "Mcd") == "2380") return true;
    return false;
}

std::string ProgramTitle(const qz::Settings& settings)
{
    return JdomeMode(settings) ? "J-DOME" : "QZ_Varnet";
}

} // namespace qz::settings
