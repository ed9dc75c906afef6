#pragma once
// The ASTM parsers of the Horiba Pentra MS CRP (1440) and the Beckman Coulter AC.T series (1530):
// every block file of the reception from 0 to its last, one line per R record, the item code from
// a table of test IDs (an unknown test ID is its own code), values written as sent.
#include "capture/parsers/ParseFrame.h"

#include <span>

namespace qz::parsers::hematology {

struct TestCode {
    const char* testId;
    const char* code;
};

// `act`: the AC.T's form ("!" between components, flags inside the value, reference ranges).
void AstmResultTableEdit(ParseRun& run, std::span<const TestCode> codes, bool act);

} // namespace qz::parsers::hematology
