#pragma once
// The result records of the Tosoh AIA analysers, as Ostrel's and Ostrel2's parsers read them: a
// row per R record, and the result lines of the rows, a test's second result coded after the test
// before it.
#include "capture/parsers/AstmBlocks.h"

#include <string>
#include <vector>

namespace qz::parsers::chemistry {

struct AiaRow {
    std::string test, value, unit, low, high, flag, sequence, comment;
    std::string patient, ymd, hm; // the patient in force when the record was read; the line's date
    int order = 0;                // the order record the result belongs to (0: none counted)
};

// Test, value, unit, reference range and flag of an R record. `markA`: the flag "A" marks a failed
// measurement (the serial link's reading); otherwise it is no flag.
AiaRow ReadAiaResult(const AstmRecord& rec, bool markA);

// One result line per row (item code and name, flag, range, value with full-width signs); the rows
// of each patient and order record in a result file of their own.
void WriteAiaRows(ParseRun& run, const std::vector<AiaRow>& rows);

} // namespace qz::parsers::chemistry
