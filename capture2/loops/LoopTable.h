#pragma once
// The protocol loops of Ostrel2, one per instrument code. The program opens the slot's port, finds
// the loop of its code and runs it on the receive worker until a stop or a lost port; the loop
// answers the analyser, keeps what it sends as block files or records, runs the code's parser on
// each finished message and answers order queries from the order database.
//
// Usage (on the receive worker, after the port is open):
//   LoopContext lc{port, waiter, ctx};                  // port: the open device; waiter: its waits
//   lc.orderPath = ...; lc.orderPath2 = ...;
//   lc.orderDb = [&]() -> qz::sql::Database& { return dbs.DbOpen2(); };
//   if (const LoopRow* row = FindLoop(ctx.Code4())) LoopEnd end = row->run(lc, *row);
//   else ...unsupported code...
//
// Every wait of a loop goes through `waiter`: the stop event ends it at once (LoopEnd::Stopped) and
// its clock times the protocol, so tests run a loop on a fake port with a fake clock. Nothing a loop
// does blocks a stop: it returns between two steps, never in the middle of writing a file. Every
// row runs its loop inside one frame: what a stop or a lost port cut short inside a message (the
// loop leaves it in `cutShort`) is kept raw there with a log line, and nothing of it is parsed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::serial {
class Port;
class Waiter;
} // namespace qz::serial
namespace qz::sql {
class Database;
}
namespace qz::capture {
struct CaptureContext;
}
namespace qz::parsers {
struct ParseRun;
}

namespace qz::capture2 {

// Why a loop returned. Stopped: the stop event (stop, end, window close, SIGTERM). PortLost: the
// device went away or refused bytes; the caller logs it and closes the port.
enum class LoopEnd { Stopped, PortLost };

// What a loop held of a message that had not ended when the loop returned on a stop or a lost port:
// the pieces it had taken (answered or not) and the unit it was reading, as received. The frame
// every loop runs in keeps them raw with a log line; nothing of them is parsed.
struct CutShort {
    std::vector<std::string> pieces;
    std::string stamp;  // "YYYYMMDDHHMMSS" of the message's first piece; empty: the time of the keep
};

struct LoopContext {
    // The open port. In the program the device inside qz::NtComm (NtComm::Device()), in tests the
    // fake port. The loop reads and writes it without waiting; its waits go through `waiter`.
    serial::Port& port;
    // Waits on the port, the stop event and deadlines; NowMs() is the protocol clock.
    serial::Waiter& waiter;
    // Code, slot, folders, the slot's settings the loops read (settings.log "1": traces and raw-data
    // saves; settings.logMeisai "1": detail lines; settings.orderPT "4": order import from the order
    // folder; settings.outIP), the patient ID and entry key of the log tail, the pane and the
    // capture log (ctx.process), and the wall clock of stamps and names (ctx.Now()).
    capture::CaptureContext& ctx;
    // [MC<slot>] OrderPath and OrderPath2: the order folders of the order import.
    std::string orderPath;
    std::string orderPath2;
    // The order database for one look-up or one import pass. It may throw when the database cannot
    // be opened: the loop logs it and begins no answer. Unset: the same as a database that cannot
    // be opened.
    std::function<sql::Database&()> orderDb;
    // Filled by a loop as it returns in the middle of a message; emptied by the frame.
    CutShort cutShort;
    // The port's write time-out (the slot's TimeOut; the serial port class's default otherwise): a
    // send not taken within it and 10 ms a byte is given up.
    std::int64_t writeTimeOutMs = 1000;
};

struct LoopRow;
// Runs the loop of `row` (its own row: what sets apart the codes that share a loop).
using LoopRoutine = LoopEnd (*)(LoopContext& lc, const LoopRow& row);

struct LoopRow {
    std::string_view code;  // four digits: "0980"
    LoopRoutine run;
    // The chemistry analysers' batch loop:
    void (*parse)(parsers::ParseRun&) = nullptr;  // the parser of a closed batch
    // A frame that fails its check, and a batch that could not be kept, get the error reply: the
    // batch closes again when its closing frame comes once more. Otherwise both get the plain reply
    // and the raw data of a batch that could not be kept stays.
    bool refuses = false;
    bool answersOrders = false;  // order requests are answered; otherwise said as not served and kept
    // Each data frame is kept in the raw-data save and said with its number; otherwise only the
    // first frame of a batch is said.
    bool saysEachFrame = false;
};

// The loop of an instrument code (four digits, as the dispatch compares them: "855" finds none);
// nullptr for a code Ostrel2 does not serve or whose loop is not built.
const LoopRow* FindLoop(std::string_view code);

} // namespace qz::capture2
