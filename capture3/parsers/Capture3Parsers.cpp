#include "capture3/parsers/Capture3Parsers.h"

#include <iterator>
#include <string>

namespace qz::capture3 {

namespace {
// Instrument code -> parser. Rows are added as the parsers are built.
const NetParser kParsers[] = {
    {"2321", AQT90_TCPEdit, false},
    {"1762", LC767CRP_TCPEdit, false},
    {"0521", LC660_TCPEdit, false},
    {"2590", MEK9100_HL7Edit, false},
    {"1101", LT130_TCPEdit, false},
};

std::string Four(std::string_view code)
{
    std::string c(code);
    while (c.size() < 4) c.insert(c.begin(), '0');
    return c;
}
} // namespace

const NetParser* FindNetParser(std::string_view code)
{
    const std::string want = Four(code);
    for (const NetParser& p : kParsers)
        if (p.routine && want == p.code) return &p;
    return nullptr;
}

ParseReport RunNetParser(const NetParser& parser, const capture::CaptureContext& ctx, const ParseInput& message)
{
    return qz::parsers::RunParser(parser.routine, ctx, message);
}

} // namespace qz::capture3
