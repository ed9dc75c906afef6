#pragma once
// The fixed-column audiogram record of the RION pure-tone audiometers (AA-97B, AA-79, AA-75) and
// the audiogram table written from it as the examination's side file.
//
// Usage:
//   AudiogramRecord rec = ReadAudiogram(Columns(record));
//   for (const std::string& line : AudiogramTable(rec)) side.Line(line);
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"

#include <array>
#include <string_view>
#include <string>
#include <vector>

namespace qz::parsers::hearing {

constexpr int kAudiogramGroups = 11;

struct AudiogramRecord {
    // Threshold cells by group (frequency slot 0-10): right and left ear, air then bone.
    std::array<std::string, kAudiogramGroups> airRight, airLeft, boneRight, boneLeft;
    // Masking levels by group: half A first and second code, half B first and second code.
    bool hasMasking = false;
    std::array<std::array<std::string, 4>, kAudiogramGroups> masking;
    std::string maskingLabel; // "SPEECH" or "BAND"
    // The first level field marked as a scale-out whose level is no number (empty when none).
    std::string unreadableScaleOut;
};

// A level field of five characters as the audiogram shows it: "(110)" -> ">110", "  -10" -> "-10",
// five blanks -> empty, anything else unchanged.
std::string ThresholdCell(const std::string& field);
// True for a field marked as a scale-out (")" as its fifth character) whose level is no number.
bool UnreadableScaleOut(const std::string& field);

// A masking code of two characters: its level, and its noise kind ("SPEECH", "BAND", "OFF", or
// empty for a code of no kind, which includes a code the record cuts short).
struct MaskingCode {
    std::string level;
    std::string kind;
};
MaskingCode DecodeMasking(const std::string& code);

// The thresholds, and the masking section when the record holds 273 characters or more.
AudiogramRecord ReadAudiogram(const Columns& c);

// The side file's lines: header, eleven threshold rows, two empty lines and, with masking, eleven
// masking rows and the noise label. `fourthLabel` names group 3 ("800" or "750" as the model calls it).
std::vector<std::string> AudiogramTable(const AudiogramRecord& rec, const char* fourthLabel = "800");

// What a reception answered by its error line leaves in JyusinDataPath2: most of these audiometers
// open their side file before the record is tested and leave it there empty; the AA-75 makes none,
// since an empty file that no line points at is only litter for whoever cleans the folder.
enum class RefusedSide { LeaveEmpty, None };

// Starts an audiometer reception: raw save, result file and the record's checks (data, instrument
// mark "7", a test kind among the characters of `kinds`). A refused record is answered by its error
// line and handed over, with the empty side file the reception opened where `side` says so
// (LeaveEmptySideFile): false, the parser is done.
bool BeginAudiometer(ParseRun& run, std::string_view kinds, RefusedSide side = RefusedSide::LeaveEmpty);

// The side file of a reception refused by its error line: the audiometer parsers open their side
// file before the record is tested, so such a reception leaves it in JyusinDataPath2 with no bytes
// and no carrier line pointing at it (named by the slot, or with `middle` in its place).
void LeaveEmptySideFile(ParseRun& run, std::string_view middle = {});

// Writes `lines` whole as the side file (named by the slot, or with `middle` in its place), then the
// carrier line pointing at it with `kikiName` as field 6, and hands the result file over. A side
// file that cannot be written keeps the reception's raw data and its unfinished result file.
void WriteSideAndCarrier(ParseRun& run, const std::vector<std::string>& lines, const char* middle,
                         const std::string& kikiName);

// The whole parser of these audiometers: mark and kind checked, the audiogram written as side file
// and one carrier line pointing at it. A record cut inside its masking section, or with a scale-out
// whose level is no number, is refused whole with its raw text.
void AudiogramEdit(ParseRun& run, RefusedSide side);

} // namespace qz::parsers::hearing
