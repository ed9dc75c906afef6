#pragma once
// The receiver's check of ASTM E1381 frames, written once for every routine that answers them: the
// checksum over frame number through ETX/ETB, the frame number 0..7, and the order of the numbers
// (a repeated frame is the sender's answer to a lost ACK and is not kept twice).
#include "capture/common/CaptureContext.h"
#include "capture/serial/Ec.h"

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace qz::receive {

// "xx": the two checksum characters of a frame body (frame number through ETX/ETB).
std::string AstmChecksum(std::string_view body);

struct FrameFields {
    bool valid = false;      // STX, frame number 0..7, ETX/ETB and checksum all right
    int number = -1;
    bool continued = false;  // ended with ETB
};
// `frame`: STX, frame number, text, ETX or ETB, two checksum characters (either case).
FrameFields CheckFrame(std::string_view frame);

enum class FrameVerdict { NotFrame, New, Repeat, BadChecksum, BadNumber };

// The frame numbers of one message.
class FrameSequence {
public:
    // A message starts: the first frame must carry `first` (1 after ENQ); -1 takes any number.
    void Start(int first) { expected_ = first; last_ = -1; }
    // A frame whose checksum held: New when it carries the number expected (the sequence moves on),
    // Repeat when it is the last frame again, BadNumber otherwise.
    FrameVerdict Take(int number);

private:
    int expected_ = 1;
    int last_ = -1;
};

// The check of the routines that read their frames as records (cut at CR LF, ETX or ETB) and answer
// them: a record holding STX is a frame, checked from its STX on over the bytes the read took off the
// line (CR and LF that the record itself drops included). A record cut at ETX or ETB lacks its
// checksum: the two characters that follow are read for the check and taken off the line with the
// CR LF already waiting behind them, so they cannot open the next record (after a lost EOT they
// would swallow the next ENQ). A record holding an ENQ (before its frame, or with no frame at all)
// starts a new transmission: its frames count from 1.
class RecordFrameCheck {
public:
    void Start(int first) { seq_.Start(first); }
    // Checks the record the port module's last record read returned.
    FrameVerdict Check(serial::Ec& ec);
    // The frame count so far (a receiver that takes a frame back sets it as it was).
    const FrameSequence& Sequence() const { return seq_; }
    FrameSequence& Sequence() { return seq_; }

private:
    FrameSequence seq_;
};

// True for the verdicts of a damaged frame (checksum or frame number).
bool FrameDamaged(FrameVerdict v);
// "チェックサム不一致" / "フレーム番号不一致": why a damaged frame was refused.
std::string FrameFaultText(FrameVerdict v);
// True for the verdicts that are answered with NAK; logs the reason, naming the patient of the
// message the frame belongs to (`records`: what came of it so far), never one parsed before.
bool FrameRefused(const capture::CaptureContext& ctx, FrameVerdict v, const std::vector<std::string>& records);

// Answer to a refused frame.
inline constexpr std::string_view kNak = "\x15";

} // namespace qz::receive
