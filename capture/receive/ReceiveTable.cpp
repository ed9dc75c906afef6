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

// A routine that serves its codes alike.
template <Outcome (*Run)(ReceiveCall&)>
Outcome Alike(ReceiveCall& call, const ReceiveRules&)
{
    return Run(call);
}

struct RoutineRow {
    std::string_view codes;  // blank-separated
    std::string_view routine;
    Outcome (*run)(ReceiveCall&, const ReceiveRules&);
    ReceiveRules rules{};
};

// The other routines of this module, one row for the codes they serve alike.
constexpr RoutineRow kRoutines[] = {
    {.codes = "0070", .routine = "Jyusin0070", .run = Jyusin0070},
    {.codes = "1670", .routine = "Jyusin0070", .run = Jyusin0070, .rules = {.fixedMLines = true}},
    {.codes = "1680", .routine = "Jyusin1680", .run = Alike<Jyusin1680>},
    {.codes = "0601", .routine = "Jyusin0601", .run = Alike<Jyusin0601>},
    {.codes = "1270", .routine = "Jyusin1270", .run = Alike<Jyusin1270>},
    {.codes = "1430 2090", .routine = "Jyusin1430", .run = Alike<Jyusin1430>},
    {.codes = "1330 2900", .routine = "Jyusin1330", .run = Alike<Jyusin1330>},
    {.codes = "0160", .routine = "Jyusin0160", .run = Alike<Jyusin0160>},
    {.codes = "0740", .routine = "Jyusin0740", .run = Alike<Jyusin0740>},
    {.codes = "2290", .routine = "Jyusin2290", .run = Alike<Jyusin2290>},
    {.codes = "2220", .routine = "Jyusin2220", .run = Alike<Jyusin2220>},
    {.codes = "0150", .routine = "Jyusin0150", .run = Alike<Jyusin0150>},
    // The closing record (or the receive time-out) ends a message of code 3120.
    {.codes = "1150", .routine = "Jyusin1150", .run = Jyusin1150, .rules = {.idleEnds = true}},
    {.codes = "3120", .routine = "Jyusin1150", .run = Jyusin1150},
    {.codes = "0310", .routine = "Jyusin0310", .run = Alike<Jyusin0310>},
    // The examination's header block: the date and time from field 1 (HI-105), from field 2 (HI-302).
    {.codes = "0720", .routine = "Jyusin0720", .run = Jyusin0720, .rules = {.folder = "c105"}},
    {.codes = "2250", .routine = "Jyusin0720", .run = Jyusin0720, .rules = {.dateField = 2}},
    {.codes = "0230", .routine = "Jyusin0230", .run = Alike<Jyusin0230>},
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
    for (const auto& r : kRoutines)
        ForEachCode(r.codes, [&](std::string_view code) {
            const auto* row = &r;
            out.push_back({std::string(code), std::string(r.routine),
                           [row](ReceiveCall& call) { return row->run(call, row->rules); }, r.rules});
        });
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
