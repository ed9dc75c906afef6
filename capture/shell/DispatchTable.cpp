/*
 * Joins several small tables, keyed by instrument code, into the one entry that the receive loop
 * looks up before each reception. The stage says how records are collected, the check may drop
 * them, and the choice leads to a parser. Codes listed here take precedence, and the parser
 * registry and receive-routine module fill in the rest. The combined table is built on first use
 * and is constant afterwards.
 */
#include "capture/shell/DispatchTable.h"

#include "capture/parsers/registry/ParserTable.h"
#include "capture/receive/ReceiveTable.h"

#include <map>
#include <string>
#include <vector>

namespace qz::shell {
namespace {

// One plan shared by several codes. The codes are views, so they must point at text that lives as
// long as the table, as string literals do.
struct StageRow {
    StageSpec plan;
    std::vector<std::string_view> codes;
};

// `last` is the index of the last entry, not a count: Fixed(1) receives two records, entries 0 and
// 1. A switchAfter of -1 matches no index, so the delimiter is never switched.
StageSpec Spec(Stage stage, int last = 0, int switchAfter = -1, EndIndex end = EndIndex::None)
{
    StageSpec s;
    s.stage = stage;
    s.last = last;
    s.switchAfter = switchAfter;
    s.endIndex = end;
    return s;
}
StageSpec Fixed(int last) { return Spec(Stage::FixedRecords, last); }
StageSpec Routine(std::string_view name)
{
    StageSpec s = Spec(Stage::Routine);
    s.routine = name;
    return s;
}

// Codes absent here fall through to the receive-routine module in StageOf. As an example, "0110"
// reads up to four records, entries 0 to 3, and goes over to ETX once entry 2 is read without
// "COM.".
const std::vector<StageRow>& StageRows()
{
    static const std::vector<StageRow> rows = {
        {Spec(Stage::NoReception), {"0380", "0430", "0920", "0990"}},
        {Fixed(1), {"0210", "0220", "0560", "0585", "1551"}},
        {Fixed(2), {"0580", "0730", "0800", "1260"}},
        {Fixed(3), {"0200"}},
        {Spec(Stage::OneOrBothEars, 1), {"0390", "0950", "0955", "1310"}},
        {Spec(Stage::UntilCom, 3, 2), {"0110", "0330"}},
        {Spec(Stage::UntilCom, 100, 2, EndIndex::Code0850), {"0850"}},
        {Spec(Stage::UntilCom, 2, 1, EndIndex::Code1940), {"1940"}},
        {Spec(Stage::UntilHash2, 1, -1, EndIndex::Code0870), {"0870", "0900", "1300"}},
        {Spec(Stage::Blocks0290), {"0290"}},
        {Spec(Stage::Joined0370), {"0370"}},
        // Window receivers: routines of the capture window itself (WindowReceivers.h).
        {Routine("Jyusin0260"), {"0260"}},
        {Routine("Jyusin0670"), {"0670"}},
        {Routine("Jyusin0700"), {"0700"}},
        {Routine("Jyusin0980"), {"0980", "1120", "2010"}},
        {Routine("Jyusin1180"), {"1180"}},
        {Routine("Jyusin1190"), {"1190"}},
        {Routine("Jyusin1200"), {"1200"}},
    };
    return rows;
}

// The loop runs a check only for a code received as SingleRecord. A row here for a code with
// another stage would have no effect.
const std::map<std::string_view, Check>& Checks()
{
    static const std::map<std::string_view, Check> checks = {
        {"0140", Check::Nines},       {"0420", Check::Nines},       {"0090", Check::ShortRecord},
        {"0120", Check::ShortRecord}, {"2130", Check::ShortRecord}, {"2150", Check::ShortRecord},
        {"1110", Check::PortLost},    {"1400", Check::Join1400},    {"2760", Check::Reply2760},
        {"2960", Check::Skip2960},    {"3100", Check::Skip2960},
    };
    return checks;
}

// Codes whose routine ends by asking for a new opening when the port went away.
constexpr std::string_view kReopenAfterRoutine[] = {"1330", "1780"};

// The members whose records the record receiver reads its own way.
struct RecordRow {
    std::string_view code;
    RecordRules rules;
};
// Codes not listed get the plain read. For "0840" a record with 13 commas waits and is joined to
// the next one, while 14 commas stand alone. For "0760" the settle step becomes 100 + 1000 ms.
// Designated initialisers must follow the field order of RecordRules.
const RecordRow kRecordRows[] = {
    {"0210", {.firstUnsaid = true}},
    {"0250", {.shortBelow = 10}},
    {"0760", {.pollPauseMs = 1000}},
    {"0840", {.joinBelowCommas = 14}},
    {"0850", {.shortBelow = 10}},
    {"0880", {.readTwice = true, .clearsAfterParse = true}},
    {"1300", {.delimiter = "ETX", .saysEnd = true}},
    {"1400", {.clearsAfterParse = true}},
    {"1550", {.shortBelow = 10}},
    {"1551", {.shortBelow = 10}},
    {"1880", {.shortBelow = 10}},
    {"2940", {.delimiter = "CRLF"}},
    {"3090", {.delimiter = "CRLF"}},
};

// Holds only the codes that do not simply run their registry parser. With NoParser the reception
// is kept as raw data and still counts as done.
const std::map<std::string_view, ParserChoice>& Choices()
{
    static const std::map<std::string_view, ParserChoice> choices = {
        {"0070", ParserChoice::ByMark0070}, {"1670", ParserChoice::ByMark1670}, {"1680", ParserChoice::ByMark1680},
        {"1310", ParserChoice::ByEar1310},  {"0910", ParserChoice::Prepared0910}, {"0911", ParserChoice::Prepared0911},
        {"0030", ParserChoice::NoParser},   {"0050", ParserChoice::NoParser},   {"0060", ParserChoice::NoParser},
        {"0080", ParserChoice::NoParser},   {"0110", ParserChoice::NoParser},   {"0330", ParserChoice::NoParser},
        {"0360", ParserChoice::NoParser},   {"0370", ParserChoice::NoParser},   {"0380", ParserChoice::NoParser},
        {"0430", ParserChoice::NoParser},   {"0450", ParserChoice::NoParser},   {"0460", ParserChoice::NoParser},
        {"0470", ParserChoice::NoParser},   {"0510", ParserChoice::NoParser},   {"0580", ParserChoice::NoParser},
        {"0585", ParserChoice::NoParser},   {"0590", ParserChoice::NoParser},   {"0680", ParserChoice::NoParser},
        {"0730", ParserChoice::NoParser},   {"0770", ParserChoice::NoParser},   {"0780", ParserChoice::NoParser},
        {"0790", ParserChoice::NoParser},   {"0800", ParserChoice::NoParser},   {"0820", ParserChoice::NoParser},
        {"0920", ParserChoice::NoParser},   {"0990", ParserChoice::NoParser},   {"1060", ParserChoice::NoParser},
        {"2590", ParserChoice::NoParser},
    };
    return choices;
}

// The whole table, built once from the stage, check and parser columns.
const std::map<std::string_view, DispatchEntry>& Table()
{
    static const std::map<std::string_view, DispatchEntry> table = [] {
        std::map<std::string_view, DispatchEntry> t;
        auto add = [&](std::string_view code) -> DispatchEntry& {
            auto& e = t[code];
            e.code = code;
            // StageOf must not look anything up through FindDispatch: the table is still being
            // initialised here, and entering it again would be undefined.
            e.stage = StageOf(code);
            if (auto c = Checks().find(code); c != Checks().end()) e.check = c->second;
            return e;
        };
        // These go in first, so that the count test below leaves them alone: a code listed in
        // Choices() keeps its choice even when the registry also names a parser for it.
        for (const auto& [code, choice] : Choices()) add(code).choice = choice;
        // Every other code the registry gives a parser of records or block files runs that one; a
        // link-folder parser is the polling timer's. A code's first row is its parser.
        for (const parsers::ParserEntry& p : parsers::ParserEntries()) {
            // A code whose only registry rows are link-folder ones gets no entry, so FindDispatch
            // returns nullptr for it and the loop treats it as unsupported.
            if (p.input == parsers::ParserInput::LinkFolder || t.count(p.code)) continue;
            auto& e = add(p.code);
            e.choice = ParserChoice::Named;
            e.parser = p.routine;
        }
        return t;
    }();
    return table;
}

} // namespace

// Works for any code, because the loop also receives from an instrument without an entry, to keep
// its data raw before ending. Unknown codes come out as SingleRecord.
StageSpec StageOf(std::string_view mcd)
{
    StageSpec plan;
    bool found = false;
    for (const auto& row : StageRows())
        for (auto c : row.codes)
            if (!found && c == mcd) {
                plan = row.plan;
                found = true;
            }
    if (!found)
        if (const receive::ReceiveEntry* e = receive::FindReceiveRoutine(mcd)) plan = Routine(e->routine);
    // The reopen flag and the record rules are set last, since both assignments to `plan` above
    // replace the whole structure and would wipe them.
    for (auto c : kReopenAfterRoutine)
        if (c == mcd) plan.reopenOnPortLost = true;
    plan.record = RecordRulesOf(mcd);
    return plan;
}

// Returns a reference to static data, so callers may hold on to it. An unknown code gets the
// default rules, never a null.
const RecordRules& RecordRulesOf(std::string_view mcd)
{
    static const RecordRules plain;
    for (const RecordRow& r : kRecordRows)
        if (r.code == mcd) return r.rules;
    return plain;
}

// The pointer stays valid for the rest of the run, since the table never changes once built.
const DispatchEntry* FindDispatch(std::string_view mcd)
{
    const auto& t = Table();
    auto it = t.find(mcd);
    return it == t.end() ? nullptr : &it->second;
}

// The three names are positions whose meaning depends on the choice. For ByMark0070 and ByMark1670
// they are J with OneEar "1", J otherwise, and M. For ByMark1680 the first is for "@" and the
// second for "D". The Prepared choices use only the first. An empty name runs no parser.
MarkParsers MarkParsersOf(ParserChoice c)
{
    switch (c) {
    case ParserChoice::ByMark0070: return {"RS33_2Edit", "RS33Edit", "RS33MEdit"};
    case ParserChoice::ByMark1670: return {"RSM1_2Edit", "RSM1Edit", "RSM1MEdit"};
    case ParserChoice::ByMark1680: return {"AAM1Edit", "AAM1_2Edit", ""};
    case ParserChoice::ByEar1310: return {"RS41_2Edit", "RS41Edit", ""};
    case ParserChoice::Prepared0910: return {"RM805Edit", "", ""};
    case ParserChoice::Prepared0911: return {"RM805_2Edit", "", ""};
    // Dispatch asks for the names before it looks at the choice, so Named and NoParser also arrive
    // here and get empty ones.
    default: return {};
    }
}

} // namespace qz::shell
