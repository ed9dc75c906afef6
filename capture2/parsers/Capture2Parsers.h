#pragma once
// The result parsers of the bidirectional capture program (Ostrel2), on Ostrel's parser frame:
// the receive loop puts what it received into a ParseInput and runs the routine of its code.
//
// Usage:
//   ParseInput in; in.records = {receivedText};
//   ParseReport r = RunParser(CA510Edit, ctx, in);
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/urine/UrineParsers.h"

namespace qz::capture2 {

// 1650: one fixed-column result text (records[0]), blocks of nine characters.
void CA510Edit(qz::parsers::ParseRun& run);
// 2140 and 2990: the reception's result frames (records), blocks of ten characters.
void Hitachi7180Edit(qz::parsers::ParseRun& run);
void Hitachi3100Edit(qz::parsers::ParseRun& run);
// 0990: block files 1 to blockCount - 1 of SYN/STX frames; a result file per "BD" reading.
void GlutestMintEdit(qz::parsers::ParseRun& run);

// 0855: the PocketChem report, the serial program's 0850 parser without its site rules.
using qz::parsers::urine::PU4010HostEdit;

// Block file n of the bidirectional program's receive loops: "<folder>_<n as four digits>.txt"
// in the reception's block folder ("c990/c990_0001.txt").
std::filesystem::path Ostrel2BlockFile(const qz::parsers::ParseRun& run, int n);

} // namespace qz::capture2
