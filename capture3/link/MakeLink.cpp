// The one registration of Ostrel3's instrument codes: each code with the engine of its link. What
// Ostrel3 serves is what this table lists.
#include "capture3/link/Links.h"

#include <array>

namespace qz::capture3 {

namespace {

using LinkMaker = std::unique_ptr<Link> (*)(const LinkEnv&);

struct LinkRow {
    std::string_view code;
    LinkMaker make;
};

// The rapid antigen readers frame nothing: each arrival is a block file of its own without its CR
// LF pairs, and a message begins at its HL7 header.
std::unique_ptr<Link> MakeReaderLink(const LinkEnv& env)
{
    return MakeQuietLink(env, QuietRule{true, true, QuietRule::Start::Hl7Header});
}

constexpr std::array<LinkRow, 17> kLinks{{
    {"0521", MakeAstmLink},   {"1091", MakeAstmLink},   {"1101", MakeLt130Link},  {"1740", MakeHorLink},
    {"1762", MakeAstmLink},   {"2100", MakeAstmLink},   {"2321", MakeAstmLink},  {"2360", MakeBiolisLink},
    {"2450", MakeAstmLink},   {"2490", MakeTerminatedAstmLink},   {"2550", MakePoctLink},  {"2590", MakeMekLink},
    {"2600", MakeAstmLink},   {"2970", MakeReaderLink}, {"3110", MakeReaderLink}, {"3130", MakeSpiroLink},
    {"3140", MakeSpotLink},
}};

const LinkRow* FindLink(std::string_view code4)
{
    for (const LinkRow& row : kLinks)
        if (row.code == code4) return &row;
    return nullptr;
}

} // namespace

bool IsServedCode(std::string_view code4) { return FindLink(code4) != nullptr; }

std::unique_ptr<Link> MakeLink(const LinkEnv& env)
{
    const LinkRow* row = FindLink(env.ctx.Code4());
    return row ? row->make(env) : nullptr;
}

} // namespace qz::capture3
