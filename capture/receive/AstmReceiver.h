#pragma once
// The receiver side of ASTM E1381 for the generic ASTM instruments (and code 3000): ENQ, frames with
// frame number and checksum, EOT. A frame with a wrong checksum or frame number is answered with NAK
// so the instrument sends it again; a repeated frame is acknowledged and not stored twice; frames
// continued with ETB are joined into one record; a message that stops half-way is given up after
// the receiver time-out, and an ENQ in the middle of a message starts a new one.
#include "capture/receive/FrameCheck.h"
#include "capture/receive/PortLink.h"
#include "capture/receive/ReceiveFrame.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::receive {

// Reads a port byte by byte from a read-ahead, so bytes after a message (the next ENQ) stay there
// for the next reader: the port module's (Ostrel) or a PortLink on any port and waiter (Ostrel2).
// Over bytes already received (a network link's buffer, Ostrel3) it gives Idle at their end;
// Consumed() tells how far the units read so far reach.
class ByteReader {
public:
    explicit ByteReader(serial::Ec& ec) : ec_(&ec) {}
    explicit ByteReader(PortLink& link) : link_(&link) {}
    explicit ByteReader(std::string_view received) : received_(received) {}
    // The next byte; Idle when none came before `deadlineMs` (< 0: no limit).
    serial::WaitResult Next(unsigned char& b, std::int64_t deadlineMs)
    {
        if (ec_) return ec_->NextByte(b, deadlineMs);
        if (link_) return link_->Next(b, deadlineMs);
        if (at_ >= received_.size()) return serial::WaitResult::Idle;
        b = static_cast<unsigned char>(received_[at_++]);
        return serial::WaitResult::Ok;
    }
    // Puts the byte just read back.
    void Unget()
    {
        if (ec_) ec_->UnreadByte();
        else if (link_) link_->Unget();
        else if (at_ > 0) --at_;
    }
    std::size_t Consumed() const { return at_; }

private:
    serial::Ec* ec_ = nullptr;
    PortLink* link_ = nullptr;
    std::string_view received_;
    std::size_t at_ = 0;
};

// One unit of the exchange as the receiver sees it.
struct AstmUnit {
    enum class Kind { Enq, Eot, Frame, Other } kind = Kind::Other;
    std::string bytes;      // Frame: STX through the two checksum characters; Other: the line
    bool valid = false;     // Frame: STX, frame number 0..7, terminator and checksum all right
    int frameNumber = -1;
    bool continued = false; // Frame ended with ETB
    // Other: it ended where the next unit begins (its STX, ENQ or EOT), so the sender did not stop
    // after it to wait for an answer.
    bool beforeUnit = false;
    // Frame: the bytes of frames broken off by its STX before they ended (none gets an answer);
    // with the frame no longer than the longest frame.
    std::string brokenOff;
};

// True when a frame (or frames joined at ETB, from STX and frame number on) holds a message's
// terminator record: a record that starts with "L|". Where a member's protocol ends its message at
// one terminator alone, spelled whole (`terminator`, "L|1|N": sequence number and termination code),
// a frame that holds that text.
bool EndsAstmMessage(std::string_view frame, std::string_view terminator = {});
// True when a frame (from STX and frame number on) opens a message: its first record is a header,
// "H" and the field delimiter.
bool OpensAstmMessage(std::string_view frame);

// The longest frame the reader gathers: one that has not ended by then is handed on as a bad frame.
inline constexpr std::size_t kMaxAstmFrame = 64 * 1024;

// Reads the next unit; CR, LF and NUL between units are skipped. A line of other bytes is handed on
// when it reaches `maxLine` bytes without its end, so that noise that never ends stays bounded.
serial::WaitResult ReadAstmUnit(ByteReader& in, AstmUnit& unit, std::int64_t deadlineMs,
                                std::size_t maxLine = std::string::npos);

struct AstmOptions {
    std::string endAckMode = "1";     // "2": one more acknowledgement after EOT
    std::string delimiter = "CRLF";   // record form of the blocks: "ETX" cuts a frame at its ETX
    std::string startMode = "0";      // "0": ENQ starts a message; "1": the first record does
    int ackPauseMs = 100;             // pause before each frame's acknowledgement
    bool padNul = false;              // every record ends with NUL (code 3000)
    int replyMode = 2;                // what an acknowledgement puts on the line (ReplyMode)
    bool etxWaits = false;            // lines: one starting with ETX ends the message only when EOT follows
};

struct AstmMember;
// JyusinStandard with its three texts; Jyusin3000 is the same with padNul and a 500 ms pause. An
// instrument that opens without ENQ (1695) or is read at CR or GS (2870, 3070) sends lines of its
// own, not E1381 frames: JyusinStandard takes each non-empty line as a block and acknowledges it
// unchecked.
Outcome JyusinStandard(ReceiveCall& call, const AstmMember& member);
Outcome Jyusin3000(ReceiveCall& call, const AstmMember& member);

// A generic ASTM instrument as the receive-routine table registers it: its receive routine, the
// three texts that routine takes and how its exchange differs.
struct AstmMember {
    std::string_view code;
    std::string_view routine = "JyusinStandard";
    Outcome (*run)(ReceiveCall&, const AstmMember&) = JyusinStandard;
    std::string_view endAckMode = "1";
    std::string_view delimiter = "CRLF";
    std::string_view startMode = "0";
    int replyMode = 2;
    bool etxWaits = false;
};

Outcome RunAstmReceiver(ReceiveCall& call, const AstmOptions& options);

} // namespace qz::receive
