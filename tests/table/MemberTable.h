#pragma once
// One invariant over every capture member that reads a reception of several samples: from the
// member's own well-formed reception of two samples the table derives its mutants (the later sample
// without its date, without its order or without its patient record, the records as plain lines, the
// reception cut and joined otherwise, a record the reading passes over, two messages in one block),
// runs each through the member's real road (the link or the receive loop, the parse frame, the
// writer) and checks what was handed over: the first sample's values under its own patient and date,
// the later sample's as the member's reading gives them, and an error file only where the mutant
// took away what keeps the later sample's values from the first sample's patient, number or date.
// Delivery mutants cut the exchange short (a stop, a dropped connection, a pause past every
// time-out, a new hello, a kill -9 after the answer and the next start) or send it again after a
// lost answer, as the protocol marks a resend: every result the member answered goes over once (a
// member that answers nothing has no answer to lose or to be killed after: neither is its mutant).
// The honest twin sends the same reception again as a second exchange that ended normally: its
// results go over twice. A mutant whose input equals the well-formed reception fails its row. A
// result line is summarised as the import files it: every line of a file under its first line's
// patient and date.
#include "capture/common/CaptureContext.h"
#include "capture/parsers/ParseFrame.h"
#include "tests/capture/shell/ReceiveSeam.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qz::table {

// How the instrument's bytes reach the member.
enum class Wire {
    E1381,     // Ostrel3: ENQ, each record an E1381 frame, EOT
    StxLines,  // Ostrel3: each record a line with STX and frame number in front, CR LF behind
    CrText,    // Ostrel3: the records as text, each ended by CR, a quiet time ends the message
    Mllp,      // Ostrel3: VT, the segments each ended by CR, FS CR
    CrLfText,  // Ostrel3: the segments each ended by CR LF, a quiet time ends the message
    Raw,       // Ostrel3, OstrelS: each record the bytes of one arrival
    Serial,    // Ostrel: ENQ, each record an E1381 frame, EOT, on the slot's port
    Chunks,    // Ostrel: each record the bytes of one arrival on the slot's port, `gapMs` apart
    AckedBlocks,  // Ostrel: as Chunks, from a sender that sends each block only after the answer to the
                  // one before (its blocks never come several to a read)
    Folder,    // Ostrel: each record a line of one file in the link folder, CR LF behind it (or
               // each sample a file of its own, `filePerSample`)
    Blocks,    // Ostrel2: ENQ and each record an E1381 frame in the loop's block files, then EOT;
               // the delivery mutants through the code's protocol loop on the port
    FrameLoop, // Ostrel2: each record the bytes of one arrival (in the analyser's own framing), `gapMs`
               // apart, through the code's own loop on the port, which answers each as its protocol has it
};

enum class Mutation {
    AsSent,
    LaterWithoutDate,          // the later sample's records cut before their date and time fields
    LaterWithEmptyDate,        // the later sample's date and time fields there, and empty
    LaterWithoutOrder,         // the later sample's order records left out
    LaterWithoutPatient,       // the later sample's patient record left out: its order under the first's
    PlainLines,                // every record a line of its own, CR LF behind, no STX framing at all
    SplitInTwo,                // the whole reception in two arrivals, cut in its middle
    JoinedThreeToARead,        // the arrivals three to a read
    PassedOver,                // a well-formed record that the reading passes over, in the later sample
    TwoMessagesInOneBlock,     // each sample a message of its own, both in one block
    BatchInOneBlock,           // the same as an HL7 batch (file and batch header and trailer)
    LastLineUnended,           // a link-folder file whose last line has no line end
    TwoFramesInOneRead,        // Serial: the first two frames in one arrival (a sender one answer ahead)
    Listed,                    // the fixture's own mutant (`mutant`), where no rule derives it
    // Blocks of several messages (the HL7 and ASTM links).
    ControlAmongPatients,      // a control sample's message between the two patients' messages
    PatientlessAmongPatients,  // the later sample's message without its patient record, after the first's
    OwnDates,                  // the two samples' messages in one block, each dated as its own
    // Delivery: the first sample sent and answered, then the exchange cut short or sent again.
    StopAfterAnswer,           // the program stops; the next start takes what was kept
    DropAfterAnswer,           // the connection (the port) goes away
    ResentAfterLostAnswer,     // the whole reception, then all of it again as after a lost answer
    PauseBeforeEnd,            // a pause past every time-out of the road, and the exchange never ends
    HelloMidExchange,          // a new ENQ or hello, then the whole reception from its start
    KillAfterAnswer,           // the program killed after the first sample's answer; at the next start the
                               // instrument sends what it was not told was kept (E1381: the whole message;
                               // a block sender: as its `resendsWhole` says)
    KillBeforeEnd,             // the program killed after the last answer, before the exchange's end; the
                               // instrument, told everything was kept, sends nothing again
    // Honest: the same reception again a minute later, as a second exchange that ended normally (a
    // control measured twice, a strip without a time): two measurements, its results twice.
    HonestTwin,
};

// Whether the member's road can carry the mutant: a row whose road cannot apply it fails.
bool Carries(Wire w, Mutation m);
// The mutants every member whose road carries them gets with its as-sent expectation, unless a
// row of its own says otherwise (the cut or the repetition changes nothing the member gives).
const std::vector<Mutation>& DerivedMutants();
// The record mutants every member whose road carries them gets where no row of its own names
// them: those a rule of the whole system settles are held to the plain expectation (a block's
// messages each read alone, a whole file's last line, a frame right behind another, a record the
// reading passes over); the others change what the later sample gives as its member reads it, and
// hold the untouched first sample to going over once as sent.
const std::vector<Mutation>& DerivedRecordMutants();
bool SettledByRule(Mutation m);

// A member's own reception: a head (header records or segments), two samples, a tail.
struct Fixture {
    std::string code;
    Wire wire;
    std::vector<std::string> head, first, second, tail;
    // "patient:sample:date:time:value" of every result line of each sample in the well-formed
    // reception.
    std::vector<std::string> firstLines, secondLines;
    std::string passedOver = {};  // a record the reading passes over by its own rule
    const char* delimiter = "0";  // Serial: the slot's Delimiter
    std::int64_t gapMs = 1000;    // Serial, Chunks: between frames or arrivals
    std::vector<std::string> mutant = {};  // the later sample as the row of mutation Listed sends it
    parsers::ParserRoutine routine = nullptr;  // Blocks: the program's parser of the code
    std::vector<std::string> control = {};     // a control sample's message, its header included
    std::string patientId = {};                // Serial: the command line's patient ID
    std::string filePerSample = {};            // Folder: each sample a file of its own, of this extension
    // E1381: the transmission ends at the frame of the terminator record, which is not answered (an
    // EOT behind it stands outside the transmission, so a late one tells nothing).
    bool terminatorEnds = false;
    // AckedBlocks, FrameLoop: a sender cut short after an answer sends its whole reception again (an
    // ENQ-framed transmission, cut before its EOT, is sent again from its ENQ); otherwise it begins
    // its exchange again (its head) with the blocks it was not told were kept.
    bool resendsWhole = false;
};

// What the later sample gives.
enum class Later {
    AsWellFormed,  // its lines as in the well-formed reception
    FirstsDate,    // its lines, dated and timed as the first sample
    Listed,        // the lines the row lists
    Whole,         // the lines the row lists are every line of the reception, the first sample's too (the
                   // mutant changes how the first sample goes over as well)
    None,          // nothing of it (the exchange was cut before it)
    Unchecked,     // whatever its member's reading gives, which a row of its own checks where there is one:
                   // only the first sample, untouched, is held to going over once as sent
};

struct Row {
    std::string code;
    Mutation mutation;
    Later later;
    std::vector<std::string> lines;  // Listed: "patient:sample:date:time:value" of the later sample
    int errors;                      // error files handed over
    const char* why;                 // what the member's reading says of the mutant: for an expectation
                                     // other than the plain one, the rule of its reading that gives it
};

// Rows that fail against today's code and wait for their members' mends: the test holds each to
// failing, so that the mend that makes it pass also takes it off this list.
struct Awaiting {
    const char* program;  // "Ostrel", "Ostrel2", "Ostrel3", "OstrelS"
    std::vector<std::string> codes;
    std::vector<Mutation> mutations;
    const char* owner;  // whose mend they wait for
};
const std::vector<Awaiting>& AwaitingMend();

// What a road handed over: "patient:sample:date:time:value" of every result line, sorted, and the
// error lines.
struct HandedOver {
    std::vector<std::string> lines;
    int errors = 0;
    std::string log;  // the pane, for the failure message
    bool unanswered = false;  // a kill or resend mutant's member wrote nothing after the bytes it was
                              // sent: it answers nothing there, so no answer can be lost or killed after
};

// The member's fixtures and rows, one source file per program.
const std::vector<Fixture>& Ostrel3Fixtures();
const std::vector<Row>& Ostrel3Rows();
const std::vector<Fixture>& OstrelFixtures();
const std::vector<Row>& OstrelRows();
// Ostrel's serial members by family of receive routines, a file each; OstrelFixtures() and
// OstrelRows() hold them with the rest.
struct Family {
    std::vector<Fixture> fixtures;
    std::vector<Row> rows;
};
// A code read by the same routine and parser as `code` takes its fixtures and rows.
void TakeRowsOf(Family& family, const std::string& code, const std::string& as);
const Family& OstrelQuietTimeFamily();
const Family& OstrelQuietLinesFamily();
const Family& OstrelFramesFamily();
const Family& OstrelStandardFamily();
const Family& OstrelRoutinesFamily();
const Family& OstrelSpirometersFamily();
const Family& OstrelStagesFamily();
const Family& OstrelWindowsFamily();
const Family& Ostrel2FrameLoopsFamily();
const std::vector<Fixture>& Ostrel2Fixtures();
const std::vector<Row>& Ostrel2Rows();
const std::vector<Fixture>& OstrelSFixtures();
const std::vector<Row>& OstrelSRows();

// The mutant's records: head, samples and tail after the mutation (for the record-level mutations).
std::vector<std::string> Mutate(const Fixture& f, Mutation m, bool& changed);

std::vector<std::string> Concat(std::initializer_list<const std::vector<std::string>*> parts);
// The messages of a block mutant, each with its head and tail.
std::vector<std::vector<std::string>> Messages(const Fixture& f, Mutation m, bool& changed);
// Whether the mutant cuts the exchange after the first sample's answer: only that sample goes over.
bool CutsAfterFirst(Mutation m);
// Whether the mutant is one of the delivery mutants (the honest twin among them: it runs the same
// roads, and is held to the other half of the rule).
bool IsDelivery(Mutation m);
// Whether the mutant kills the program, so that the next start's recovery runs.
bool Kills(Mutation m);
// The well-formed reception as the instrument sends it a second time as a measurement of its own:
// an HL7 message under another control ID, every other reception byte for byte.
std::vector<std::string> Twin(const Fixture& f);
std::vector<std::string> Recontrolled(std::vector<std::string> head);
// The start of a program after a kill: its recovery of what the kill left, before anything new is
// received (the link or loop the start then makes is the road's own).
void NextStart(const capture::CaptureContext& ctx);

// What the member's road is fed for a record or wire mutant (its arrivals, their times, a file's
// lines): a mutant whose input equals the well-formed reception's tests nothing.
std::vector<std::string> Fed(const Fixture& f, Mutation m);

// How a run on a port goes besides its bytes: when the stop is pressed, the port is lost, the
// program is killed (and what the next start receives).
struct SerialRun {
    std::int64_t stopAt = -1, loseAt = -1;
    std::optional<shell::seam::KillRun> kill;
};
// What the port receives for the mutant (Ostrel's receivers, Ostrel2's frame loops).
std::vector<shell::seam::Chunk> SerialWire(const Fixture& f, Mutation m, SerialRun& run);

// The roads.
HandedOver RunOstrel3(const Fixture& f, Mutation m);
HandedOver RunOstrel(const Fixture& f, Mutation m);  // Serial, Chunks and Folder
HandedOver RunOstrel2(const Fixture& f, Mutation m);
HandedOver RunOstrelS(const Fixture& f, Mutation m);

// "patient:sample:date:time:value" of a result line, its patient and date those of `first` (the
// file's first result line: the import files the whole file under it); empty for an error line.
std::string Summary(const std::string& line, const std::string& first);
// Every line of one handed-over file, read.
void ReadFile(const std::string& text, HandedOver& out);
void ReadFile(const std::vector<std::string>& lines, HandedOver& out);

} // namespace qz::table
