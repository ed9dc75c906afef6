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
//
// Formats that are neither ASTM nor HL7 may have the same structure in their lines: a header line
// opens a sample (its patient, date or sample number) and the value lines after it carry that
// sample's results. Given the format's header lines, the gate places a header line as ASTM P (1)
// and its value lines below it (2), so that a refused header line takes its value lines up to the
// next header line.
#include <string_view>
#include <vector>

namespace qz::capture {

// The record's place (0 highest); kHangs for a record that hangs on the one before it, kNoRecord
// for a line that is no ASTM record or HL7 segment. Frame characters (STX and frame number, the
// HL7 block characters) before the record type do not matter.
constexpr int kHangs = 99;
constexpr int kNoRecord = -1;
int RecordLevel(std::string_view bytes);

// The header and value lines of a line format, told by a kind text at a fixed place of the line
// (bytes from its start), at the start of its record (kRecordStart: after an STX and frame number),
// or anywhere in it (npos). No value kinds: every other line that is no ASTM or HL7 record is a
// value line. A format of ASTM records whose own structure differs names its records so.
struct HeaderLines {
    static constexpr std::size_t kRecordStart = std::string_view::npos - 1;
    std::size_t at = std::string_view::npos;
    std::vector<std::string_view> heads;
    std::vector<std::string_view> values;
};

class RecordGate {
public:
    RecordGate() = default;
    // A gate over a line format's header lines (null: ASTM and HL7 records only). The lines must
    // outlive the gate.
    explicit RecordGate(const HeaderLines* lines) : lines_(lines) {}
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
    int LevelOf(std::string_view bytes) const;
    const HeaderLines* lines_ = nullptr;
    int held_ = -1;          // level of the refused record whose records are taken; -1: none
    bool continues_ = false; // the last record line ended at ETB: the next frame continues it
    int recordLevel_ = kNoRecord; // level of the record in progress (for its continuation)
    bool recordGone_ = false;     // the record in progress was refused or taken
    bool lastRecord_ = false;
};

} // namespace qz::capture
