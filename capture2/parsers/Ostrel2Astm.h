#pragma once
// The ASTM E1394 records of one transmission as Ostrel2's receive loops leave it: block files
// "<folder>_0001.txt" up to the one before the block that closed the transmission, each holding a
// piece of what the analyser sent (a frame, or one read of the port) and the line end the writer
// added. The pieces are joined again in block order, so a record the reads cut anywhere comes out
// whole; STX starts a frame wherever it stands, ETB continuations are joined, frame tails skipped.
#include "capture/parsers/AstmBlocks.h"

#include <vector>

namespace qz::capture2 {

// How a transmission's raw copies are made (the slot's Log decides): a copy of each block file, or
// each complete record text (a block's lines joined, a cut result record with the block that
// continues it) under the block number that completed it.
enum class RawCopies { Blocks, Records };

// Reads blocks 1 to the input's block count - 1 (a missing one is skipped, or with `stopAtGap`
// ends the reading), keeps raw copies as `copies` says and returns the records in order.
std::vector<qz::parsers::AstmRecord> ReadTransmission(qz::parsers::ParseRun& run, bool stopAtGap = false,
                                                      RawCopies copies = RawCopies::Blocks);

// A result record of five fields or fewer was cut by the framing: the next record continues it.
bool CutResult(const qz::parsers::AstmRecord& rec);

// The records of a received text (the joined pieces of a transmission).
std::vector<qz::parsers::AstmRecord> AstmRecordsOf(const std::string& text);

// Component `n` (0-based) of a field split at "^"; empty when it has fewer.
std::string Component(const std::string& field, std::size_t n);

} // namespace qz::capture2
