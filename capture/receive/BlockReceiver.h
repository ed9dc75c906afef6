#pragma once
// The block-file receive routines of the ETX/ETB frame, ENQ-started and quiet-line families: one
// engine, and each routine a row of constants (delimiters, pauses, acknowledgements, end tests,
// idle times, folder and log texts).
#include "capture/receive/ReceiveFrame.h"

#include <span>
#include <string_view>

namespace qz::receive {

enum class StartOn { FirstRecord, Enq };
enum class AckGate { Always, Tusin2, Never, StoredOnly };

// End tests on a stored record (character positions, counted on the decoded text).
enum EndTest : unsigned {
    kEndNone = 0,
    kEndFirstEot = 1,   // first character EOT
    kEndThirdEot = 2,   // third character EOT
    kEndLastEot = 4,    // last character EOT
    kEndComDot = 8,     // the record holds "COM."
    kEndLine = 16,      // the record, trimmed, is ":END,"
};

inline constexpr std::string_view kBlockLead = "受信データ出力(Write) -- ";

struct BlockRow {
    std::string_view routine;          // "Jyusin1240"
    std::string_view codes;            // the instrument codes it serves, blank-separated
    StartOn start = StartOn::FirstRecord;
    std::string_view startDelimiter;   // set at the start ("" none: the one in force)
    std::string_view frameDelimiter;   // set after block 0 ("" none)
    bool delimiterEveryPass = false;   // set again before every read
    int firstPause = 1000;             // before each wait for the record that opens a message
    int settleFirst = 100;             // settle step of that record's wait
    int settleLater = 100;             // settle step of the later records' waits
    bool firstPurge = true;            // after block 0: purge the queue ...
    int firstAckPause = 500;           // ... pause (-1 none) ...
    bool ackFirst = true;              // ... and acknowledge
    int ackPause = 500;                // pause after every later record before its acknowledgement
    AckGate gate = AckGate::Always;
    bool ackEmpty = true;              // an empty record later on is acknowledged (after the pause)
    bool pauseEmpty = false;           // an empty record later on still makes the pause (unanswered)
    bool storeEmpty = false;           // an empty record later on is stored as a block
    unsigned ends = kEndFirstEot | kEndThirdEot | kEndLastEot;
    bool lastAck = false;              // one more acknowledgement after the ending record
    int firstBlock = 0;
    // {c}: code (no leading zero below 1000), {s}: where the slot goes (the block store names the
    // folder for its process: "c{c}" -> "c1240_2", "c{c}-{s}" -> "c2680-2").
    std::string_view folder = "c{c}";
    std::string_view prefix = "c{c}";
    std::string_view marker0 = " -ASC-", markerLater = " -ASC-";
    std::string_view lead0 = kBlockLead, leadLater = kBlockLead;
    int idleFirst = 0, idleLater = 0;  // quiet time that ends the message, after block 0 / later
    bool idleFromInterval = false;     // the slot's Interval seconds, else 15 s
    bool firstGapOpen = false;         // no limit on the gap after block 0 (the quiet time starts later)
    bool idleEndAck = false;           // one acknowledgement at the idle end
    bool eotContinues = false;         // EOT is acknowledged at once and the message goes on
    bool enqFollowUp = false;          // EOT followed by ENQ continues with the next message
    bool dropEarlyEot = false;         // an EOT right after the ENQ record is dropped
    bool logNonEnq = false;            // records before ENQ are logged
    bool rawSave = false;              // each block also to the raw-data save (number 999999)
    bool checkFrames = false;          // E1381 frames checked: a bad one NAKed (never-answering rows: marked)
    bool marksResend = false;          // unchecked lines of an exchange from ENQ to EOT: its sender sends the
                                       // whole transmission again after a cut, as an E1381 sender does
    bool unnumberedFrames = false;     // with checkFrames: frames without number or checksum, answered and
                                       // kept as checked frames are, but never checked
    bool etxWaits = false;             // a record starting with ETX ends the message when EOT follows it,
                                       // else it is kept unanswered and the message goes on
    int replyMode = 2;                 // what an acknowledgement puts on the line (ReplyMode)
    bool innerLineEnds = false;        // a block keeps the line ends between its lines (WithInnerLineEnds)
    bool framedLineFeeds = false;      // a block keeps the LFs inside its frame's record (WithFramedLineFeeds)
    bool samplePerFrame = false;       // each frame holds one sample (or whole sample lines) of its own,
                                       // or lines the reading takes as they come: at a cut every block
                                       // answered goes over, read with the blocks before it
};

// Every routine of these families.
std::span<const BlockRow> BlockRows();
// The row serving an instrument code; nullptr when none does.
const BlockRow* FindBlockRow(std::string_view code4);

Outcome RunBlockRoutine(ReceiveCall& call, const BlockRow& row);

} // namespace qz::receive
