#pragma once
// One small stored record that the record-system writers' golden files are made from: a master
// row with limits, name and unit, a multiplier row, an excluded item, a conversion row, items
// without a master row (with the instrument's flags), "＞1000", "Ventilator", "試薬切れ", a value
// with a comma and quotes, and a patient with a double-byte kana name.
#include <string>

#include "tests/main/send/SendFixture.h"

namespace qz::send::test {

// Stores header "00000001" (instrument 0120 "AU480", patient 123, 20240105 101500, header sex
// "2"), its eight items, the patient and the master and conversion rows.
void AddStoredRecord(SendFixture& fx);

} // namespace qz::send::test
