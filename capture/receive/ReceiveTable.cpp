#include "capture/receive/ReceiveTable.h"

#include "capture/receive/AstmReceiver.h"
#include "capture/receive/BlockReceiver.h"
#include "capture/receive/RecordArrayReceivers.h"
#include "capture/receive/SpecialReceivers.h"
#include "capture/receive/SpirometerReceivers.h"

#include <vector>

namespace qz::receive {
namespace {

// The generic ASTM instruments, each with its receive routine's texts and its exchange's quirks.
constexpr AstmMember kAstmMembers[] = {
    {.code = "1610"},
    {.code = "1695", .startMode = "1"},
    {.code = "2730"},
    {.code = "2810", .delimiter = "ETX"},
    {.code = "2870", .delimiter = "CR"},
    {.code = "2880"},
    // The HbA1c analyser takes its acknowledgements in reply mode 1.
    {.code = "2910", .endAckMode = "2", .replyMode = 1},
    {.code = "3000", .routine = "Jyusin3000", .run = Jyusin3000},
    // A line that starts with ETX ends its message only when EOT follows it.
    {.code = "3070", .delimiter = "GS", .etxWaits = true},
    {.code = "3150"},
    {.code = "3170"},
};

// Each code of a blank-separated list.
template <typename Fn>
void ForEachCode(std::string_view codes, Fn&& fn)
{
    while (!codes.empty()) {
        const auto blank = codes.find(' ');
        fn(codes.substr(0, blank));
        codes = blank == std::string_view::npos ? std::string_view() : codes.substr(blank + 1);
    }
}

std::vector<ReceiveEntry> Build()
{
    std::vector<ReceiveEntry> out;
    for (const AstmMember& a : kAstmMembers)
        out.push_back({std::string(a.code), std::string(a.routine), [&a](ReceiveCall& call) { return a.run(call, a); }});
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
    for (const auto& r : kRoutines)
        ForEachCode(r.codes, [&](std::string_view code) { out.push_back({std::string(code), r.routine, r.run}); });
    for (const auto& row : BlockRows())
        ForEachCode(row.codes, [&](std::string_view code) {
            const auto* r = &row;
            out.push_back({std::string(code), std::string(row.routine),
                           [r](ReceiveCall& call) { return RunBlockRoutine(call, *r); }});
        });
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

const AstmMember* FindAstmMember(std::string_view code4)
{
    for (const AstmMember& a : kAstmMembers)
        if (a.code == code4)
            return &a;
    return nullptr;
}

std::span<const ReceiveEntry> ReceiveEntries()
{
    return Table();
}

} // namespace qz::receive
