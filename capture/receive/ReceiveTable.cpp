#include "capture/receive/ReceiveTable.h"

#include "capture/receive/AstmReceiver.h"
#include "capture/receive/BlockReceiver.h"
#include "capture/receive/RecordArrayReceivers.h"
#include "capture/receive/SpecialReceivers.h"
#include "capture/receive/SpirometerReceivers.h"

#include <vector>

namespace qz::receive {
namespace {

struct AstmCode {
    const char* code;
    const char* endAckMode;
    const char* delimiter;
    const char* startMode;
};

// The generic ASTM instruments with their three texts; the loop may pass them, else these hold.
constexpr AstmCode kAstmCodes[] = {
    {"1610", "1", "CRLF", "0"}, {"1695", "1", "CRLF", "1"}, {"2730", "1", "CRLF", "0"}, {"2810", "1", "ETX", "0"},
    {"2870", "1", "CR", "0"},   {"2880", "1", "CRLF", "0"}, {"2910", "2", "CRLF", "0"}, {"3000", "1", "CRLF", "0"},
    {"3070", "1", "GS", "0"},   {"3150", "1", "CRLF", "0"}, {"3170", "1", "CRLF", "0"},
};

std::vector<ReceiveEntry> Build()
{
    std::vector<ReceiveEntry> out;
    for (const auto& a : kAstmCodes) {
        const bool is3000 = std::string_view(a.code) == "3000";
        out.push_back({a.code, is3000 ? "Jyusin3000" : "JyusinStandard", [a, is3000](ReceiveCall& call) {
                           if (call.args[0].empty() && call.args[1].empty() && call.args[2].empty())
                               call.args = {a.endAckMode, a.delimiter, a.startMode};
                           return is3000 ? Jyusin3000(call) : JyusinStandard(call);
                       }});
    }
    static const struct {
        const char* codes;
        const char* routine;
        Outcome (*run)(ReceiveCall&);
    } kRoutines[] = {
        {"0070 1670", "Jyusin0070", Jyusin0070}, {"1680", "Jyusin1680", Jyusin1680},
        {"0601", "Jyusin0601", Jyusin0601},      {"1270", "Jyusin1270", Jyusin1270},
        {"1430 2090", "Jyusin1430", Jyusin1430}, {"1330 2900", "Jyusin1330", Jyusin1330},
        {"0160", "Jyusin0160", Jyusin0160},      {"0740", "Jyusin0740", Jyusin0740},
        {"2290", "Jyusin2290", Jyusin2290},      {"2220", "Jyusin2220", Jyusin2220},
        {"0150", "Jyusin0150", Jyusin0150},      {"1150 3120", "Jyusin1150", Jyusin1150},
        {"0310", "Jyusin0310", Jyusin0310},      {"0720 2250", "Jyusin0720", Jyusin0720},
        {"0230", "Jyusin0230", Jyusin0230},
    };
    for (const auto& r : kRoutines) {
        std::string_view codes = r.codes;
        while (!codes.empty()) {
            const auto blank = codes.find(' ');
            out.push_back({std::string(codes.substr(0, blank)), r.routine, r.run});
            codes = blank == std::string_view::npos ? std::string_view() : codes.substr(blank + 1);
        }
    }
    for (const auto& row : BlockRows()) {
        std::string_view codes = row.codes;
        while (!codes.empty()) {
            const auto blank = codes.find(' ');
            const auto* r = &row;
            out.push_back({std::string(codes.substr(0, blank)), std::string(row.routine),
                           [r](ReceiveCall& call) { return RunBlockRoutine(call, *r); }});
            codes = blank == std::string_view::npos ? std::string_view() : codes.substr(blank + 1);
        }
    }
    return out;
}

const std::vector<ReceiveEntry>& Table()
{
    static const std::vector<ReceiveEntry> table = Build();
    return table;
}

} // namespace

const ReceiveEntry* FindReceiveRoutine(std::string_view code4)
{
    for (const auto& e : Table())
        if (e.code == code4)
            return &e;
    return nullptr;
}

std::span<const ReceiveEntry> ReceiveEntries()
{
    return Table();
}

} // namespace qz::receive
