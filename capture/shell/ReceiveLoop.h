#pragma once
// The serial receive loop of Ostrel, run on the receive worker thread: opens the slot's port, then
// in turns receives one transmission with the stage of the instrument code, applies the checks that
// may drop it, and runs the code's parser on what this reception filled.
//
// Every wait goes through the port module's waiter, so the stop button (the waiter's stop event
// plus the process stop flag) ends any wait at once. Plain C++: the window is reached only through
// CaptureProcess::pane and LoopHost.
#include "capture/common/CaptureContext.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/receive/ReceiveFrame.h"
#include "capture/shell/DispatchTable.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::serial {
class Ec;
}

namespace qz::shell {

// What lives between receptions of one program run.
struct ShellState {
    static constexpr int kRecordCount = 201;
    // The received-record list; entries a reception does not fill keep their text (only code 1400
    // collects across receptions on purpose). Parsers get only what their reception filled.
    std::vector<std::string> records = std::vector<std::string>(kRecordCount);
    std::string dataTypeMark, dataTypeMark2;
    int endIndex0850 = 0, endIndex0870 = 0, endIndex1940 = 0;
    // What the receive routines carry over from one message to the next in this run.
    receive::ReceiveMemory receiveMemory;
    // One parse at a time, whoever starts it (receive loop, polling timer, test button).
    std::mutex parseMutex;
    // The patient ID and entry key of the last parse, whoever ran it (under parseMutex): the
    // program's end line names them.
    bool parsedOnce = false;
    std::string lastKanjyaId, lastEntryKey;
    void NoteParse(const std::string& kanjyaId, const std::string& entryKey)
    {
        parsedOnce = true;
        lastKanjyaId = kanjyaId;
        lastEntryKey = entryKey;
    }
};

// How a receive routine of its own (window receivers, receive-routine module) ended.
enum class RoutineEnd { Complete, Stopped, PortLost, Missing };

struct RoutineCall {
    const StageSpec& plan;
    serial::Ec& ec;
    capture::CaptureContext& ctx;
    ShellState& state;
    parsers::ParseInput& out;  // what the reception leaves for the parser
    // Stores a reception's results before the routine's last answer (receive::ReceiveCall::keep);
    // unset: after the routine.
    std::function<receive::Stored(parsers::ParseInput&)> keep{};
    receive::Stored stored = receive::Stored::Later;  // what the routine left of its reception
};
// Runs the routine named by the stage; Missing when no module provides it.
using RoutineRunner = std::function<RoutineEnd(RoutineCall&)>;
// A parser by routine name; nullptr when it is not built.
using ParserLookup = std::function<parsers::ParserRoutine(std::string_view routine)>;

class LoopHost {
public:
    virtual ~LoopHost() = default;
    // ID entry modes "2" and "3": the program ends after the first parsed reception.
    virtual void EndProgram() = 0;
};

class ReceiveLoop {
public:
    enum class End { Stopped, Unsupported, ProgramEnded, Fatal };
    enum class Got { Record, Stopped, PortLost };

    ReceiveLoop(capture::CaptureContext& ctx, serial::Ec& ec, ShellState& state, LoopHost& host);

    void SetRoutineRunner(RoutineRunner r) { runRoutine_ = std::move(r); }
    void SetParserLookup(ParserLookup p) { findParser_ = std::move(p); }

    // Runs until a stop, the one-shot end, an unsupported code or a fatal port failure.
    End Run();

    // The record receiver: waits for data, lets it settle, reads one record into entry `index`.
    Got JyusinRecord(int index);

private:
    // Kept / Refused: the routine had the reception stored before its last answer.
    enum class Stage { InHand, Kept, Refused, Dropped, Stopped, Reopen, Unsupported };
    enum class Parse { Done, Skipped, Unsupported };

    bool Stopped() const;
    // What a killed run left open in the slot's reception folder goes over as the routine's cut
    // would have kept it (receive::TakeUpLeftReceptions).
    void TakeUpLeft();
    bool OpenPort();  // false: stopped
    Stage Receive(const DispatchEntry* entry, parsers::ParseInput& input);
    Stage ReceiveStage(const DispatchEntry* entry, parsers::ParseInput& input);
    Stage Check(const DispatchEntry& entry, parsers::ParseInput& input);
    Parse Dispatch(const DispatchEntry& entry, parsers::ParseInput& input);
    // Dispatch for a routine that answers by the outcome.
    receive::Stored KeepNow(const DispatchEntry& entry, parsers::ParseInput& input);
    void Unsupported(const parsers::ParseInput& input);
    // Keeps a reception that gives no result as raw data (its records, then the bytes of each that
    // did not decode); false when a copy could not be made.
    bool KeepInput(const parsers::ParseInput& input);
    void Log(std::string_view message, bool wide = false);

    capture::CaptureContext& ctx_;
    serial::Ec& ec_;
    ShellState& state_;
    LoopHost& host_;
    RoutineRunner runRoutine_;
    ParserLookup findParser_;
    // Records of the reception in hand that did not decode (JyusinRecord left their entries empty).
    std::vector<capture::UndecodedRecord> undecoded_;
    bool notKept_ = false;          // the last Dispatch could not keep the reception's results
    std::vector<std::filesystem::path> leftInWork_;  // and left these result files in the work folder
    Parse keptParse_ = Parse::Done; // what KeepNow's Dispatch did
};

// Runs the receive routine that the receive-routine module registers for the code.
RoutineEnd RunRegisteredRoutine(RoutineCall& call);
// The parser of a routine name in the parsers' registration table; nullptr when not built.
parsers::ParserRoutine RegisteredParser(std::string_view routine);

// Entry 0 of codes 0910/0911 made ready for the parser; false when no parser should run.
bool PrepareEntry0910(std::string& entry, const std::string& yymmdd);

// Number of characters of a UTF-8 text.
std::size_t CharCount(std::string_view utf8);

} // namespace qz::shell
