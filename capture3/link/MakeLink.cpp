#include "capture3/link/Links.h"

#include <array>

namespace qz::capture3 {

namespace {

constexpr std::array<std::string_view, 17> kServed{"0521", "1091", "1101", "1740", "1762", "2100",
                                                   "2321", "2360", "2450", "2490", "2550", "2590",
                                                   "2600", "2970", "3110", "3130", "3140"};

} // namespace

bool IsServedCode(std::string_view code4)
{
    for (std::string_view c : kServed)
        if (c == code4) return true;
    return false;
}

std::unique_ptr<Link> MakeLink(const LinkEnv& env)
{
    if (!IsServedCode(env.ctx.Code4())) return nullptr;
    for (auto make : {MakeAstmLink, MakeHl7Link, MakePoctLink, MakeHorLink, MakeSpiroLink, MakeSpotLink})
        if (std::unique_ptr<Link> link = make(env)) return link;
    return nullptr;
}

} // namespace qz::capture3
