#pragma once
// The result rows of an AE-4020 message and their writer, shared by the serial parser of Ostrel
// and the network capture of the same analyser.
#include "capture/parsers/ParseFrame.h"

#include <string>
#include <vector>

namespace qz::parsers::urine {

// One "R" record: item name, the qualitative and quantitative value and unit as sent, the abnormal
// flag, and the patient, date (YYYYMMDD) and time (HHMMSS) in effect when it came.
struct AeRow {
    std::string name, qual, qualUnit, quant, quantUnit, flag, kanjyaId, ymd, hm;
    int sample = 0; // its specimen (SampleMarks)
};

// Writes the rows of one message as one result file (quantitative line first, then the
// qualitative "(定性)" line) and hands it over, even when no row gave a line.
void AE4020ItemEdit(ParseRun& run, const std::vector<AeRow>& rows);

// The ASTM records of one reception, one per element, in order: "H" starts a message, "O" names the
// patient, "R" adds a row, "L" writes the message through AE4020ItemEdit. Rows left without a
// terminator are written all the same.
void AE4020Records(ParseRun& run, const std::vector<std::string>& records);

} // namespace qz::parsers::urine
