/*
 * Maps an instrument code to its parser through one constant table; the row a lookup returns is
 * what the caller hands back to run a message.
 */
#include "capture3/parsers/Capture3Parsers.h"
#include "capture/parsers/registry/ParserTable.h"

#include <iterator>
#include <string>

namespace qz::capture3 {

namespace {
// Instrument code -> parser. Rows are added as the parsers are built.
const NetParser kParsers[] = {
    {"2321", AQT90_TCPEdit, false},
    {"1762", LC767CRP_TCPEdit, false},
    {"0521", LC660_TCPEdit, false},
    {"2490", UF3000Edit, false},
    {"1091", AE4020_TCPEdit, false},
    {"2600", MEK9100_ASTMEdit, false},
    {"2450", YumizenH630Edit, false},
    {"2590", MEK9100_HL7Edit, false},
    {"2360", BiOLiS30iEdit, true},
    {"2970", ImmunoReader2_TCPEdit, false},
    {"3110", ImmunoReader2_TCPEdit, false},
    {"1101", LT130_TCPEdit, false},
    {"2550", HemoCueWBCDiffEdit, true},
    {"3140", HBP1600Edit, false},
    {"3130", SP390_TCPEdit, true},
};

// Left-pads with zeros to the width of the table's codes, so "521" finds "0521"; a longer code
// stays whole and matches no row.
std::string Four(std::string_view code)
{
    std::string c(code);
    while (c.size() < 4) c.insert(c.begin(), '0');
    return c;
}
} // namespace

std::span<const NetParser> NetParsers() { return kParsers; }

// The result points into the static table, so it stays valid and the caller never frees it.
const NetParser* FindNetParser(std::string_view code)
{
    const std::string want = Four(code);
    for (const NetParser& p : kParsers)
        if (want == p.code) return &p;
    return nullptr;
}

// Uses the row's routine alone; keepsListening has no effect here.
ParseReport RunNetParser(const NetParser& parser, const capture::CaptureContext& ctx, const ParseInput& message)
{
    return qz::parsers::RunParser(parser.routine, ctx, message);
}

} // namespace qz::capture3
