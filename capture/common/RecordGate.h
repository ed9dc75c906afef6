#pragma once
// What hangs on a refused record. The records of an ASTM or HL7 message stand in a structure: a
// patient record carries its orders, an order its results, a result its comments. A record that
// cannot be read takes with it every record below it up to the next record of its level or higher,
// so that nothing of its sample is read under the patient or order before it (or under none). The
// gate sees the records of a reception in the order they came, as bytes, and tells of each whether
// it is read, refused or taken with a refused one.
//
// Levels: ASTM H and L, HL7 MSH (and the batch and file segments) 0; ASTM P and Q, HL7 PID 1;
// ASTM O, HL7 ORC 2; ASTM R, HL7 OBR and SPM 3; HL7 OBX 4. Comments and every other record hang on
// the record before them. A line that is no record (a frame tail, a text of another format) has no
// place: refused, it takes nothing. ENQ and EOT end a transmission and everything held.
#include <string_view>

namespace qz::capture {

// The record's place (0 highest); kHangs for a record that hangs on the one before it, kNoRecord
// for a line that is no ASTM record or HL7 segment. Frame characters (STX and frame number, the
// HL7 block characters) before the record type do not matter.
constexpr int kHangs = 99;
constexpr int kNoRecord = -1;
int RecordLevel(std::string_view bytes);

class RecordGate {
public:
    enum class Fate {
        Read,    // goes to the parser
        Refused, // cannot be read: kept raw, logged, an error file of its own
        Taken    // hangs on a refused record: kept raw with it, never read
    };
    // The fate of the next line of the reception; `decodes` tells whether its bytes can be read.
    Fate Next(std::string_view bytes, bool decodes);
    // Whether the last line's fate came from a record (a line with a place in the structure or the
    // continuation of one), false for a line that is no record.
    bool LastWasRecord() const { return lastRecord_; }

private:
    int held_ = -1;          // level of the refused record whose records are taken; -1: none
    bool continues_ = false; // the last record line ended at ETB: the next frame continues it
    int recordLevel_ = kNoRecord; // level of the record in progress (for its continuation)
    bool recordGone_ = false;     // the record in progress was refused or taken
    bool lastRecord_ = false;
};

} // namespace qz::capture
