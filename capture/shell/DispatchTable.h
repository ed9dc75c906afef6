#pragma once
// The one registration table of the serial capture loop: for each instrument code, how a
// transmission is received, which check may drop it before parsing, and which parser runs.
// Each concern has one row: the stages that the loop itself runs and the window receivers are
// named here; a code's receive routine (with its texts) is the receive-routine module's row, and
// its parser the parser registry's (capture/parsers/registry/ParserTable.cpp).
#include <cstddef>
#include <string_view>

namespace qz::shell {

enum class Stage {
    SingleRecord,   // one record into entry 0
    NoReception,    // nothing is received; straight to the dispatch
    FixedRecords,   // entries 0..last, stopping early on a stop
    OneOrBothEars,  // OneEar "0": entries 0..1, else entry 0 only
    UntilCom,       // entries 0..last up to a "COM." record; delimiter ETX after `switchAfter`
    UntilHash2,     // entries 0..1 up to a record holding "#2,"
    Blocks0290,     // entries 1.. as block files up to "END OF DATA"
    Joined0370,     // entries 1.. joined into entry 0 up to a record of 350 characters
    Routine         // a receive routine of its own (window receiver or receive-routine module)
};

// Which end index a multi-record stage leaves for its parser.
enum class EndIndex { None, Code0850, Code0870, Code1940 };

enum class Check {
    None,
    Nines,         // entry 0 begins with "99999999": dropped silently
    ShortRecord,   // entry 0 shorter than 10 characters: warning, dropped
    PortLost,      // port lost after the reception: new opening
    Join1400,      // entry 0 appended to entry 1 until a record ends with SUB
    Reply2760,     // 100 ms, reply mode 5, STX ACK ETX
    Skip2960       // tenth comma field "5": intermediate result, skipped
};

enum class ParserChoice {
    Named,          // `parser` runs
    NoParser,       // the branch runs nothing (the reception is left)
    ByMark0070,     // DataTypeMark J/M with OneEar
    ByMark1670,
    ByMark1680,     // DataTypeMark2 @/D
    ByEar1310,      // OneEar "1" / other
    Prepared0910,   // entry 0 prepared from its STX or "8a"
    Prepared0911
};

// How the record receiver reads a member's records where it differs from the plain read.
struct RecordRules {
    int pollPauseMs = 0;             // a pause before each look at the port and each settle step
    std::string_view delimiter;      // the delimiter set before each record, whatever the slot says
    std::size_t shortBelow = 0;      // a record of fewer characters is kept raw and read over
    bool firstUnsaid = false;        // record 0 is taken without its "受信完了(Edit)" line
    std::size_t joinBelowCommas = 0; // a record of fewer commas waits for the next one to join it
    bool readTwice = false;          // the parser reads the one record as entries 0 and 1
    bool saysEnd = false;            // the capture log says at which record "#2," ended the reception
    bool clearsAfterParse = false;   // the parser took the collected records: the list starts afresh
};

struct StageSpec {
    Stage stage = Stage::SingleRecord;
    int last = 0;                  // last entry of FixedRecords / UntilCom / UntilHash2
    int switchAfter = -1;          // UntilCom: index after which the delimiter becomes ETX
    EndIndex endIndex = EndIndex::None;
    std::string_view routine;      // Stage::Routine: the routine's name
    bool reopenOnPortLost = false; // after the routine, PortWaitState "2" asks for a new opening
    RecordRules record{};
};

struct DispatchEntry {
    std::string_view code;
    StageSpec stage;
    Check check = Check::None;
    ParserChoice choice = ParserChoice::Named;
    std::string_view parser;       // ParserChoice::Named: the routine the parser registry gives the code
};

// The entry of a code; nullptr when the dispatch does not name it (unsupported instrument).
const DispatchEntry* FindDispatch(std::string_view mcd);
// How a code that the dispatch may not name is received: a stage of the stage table, else the
// receive routine the receive-routine module registers for it, else SingleRecord.
StageSpec StageOf(std::string_view mcd);
// How the record receiver reads the records of a code (the plain read for most).
const RecordRules& RecordRulesOf(std::string_view mcd);

// The parser routine names a choice can run, for the chooser codes.
struct MarkParsers {
    std::string_view oneEarJ, otherJ, m;
};
MarkParsers MarkParsersOf(ParserChoice c);

} // namespace qz::shell
