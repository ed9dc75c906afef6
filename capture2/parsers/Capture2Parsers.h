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

using qz::parsers::OrderQuery;

// 1650: one fixed-column result text (records[0]), blocks of nine characters.
void CA510Edit(qz::parsers::ParseRun& run);
// 2140 and 2990: the reception's result frames (records), blocks of ten characters.
void Hitachi7180Edit(qz::parsers::ParseRun& run);
void Hitachi3100Edit(qz::parsers::ParseRun& run);
// 0990: block files 1 to blockCount - 1 of SYN/STX frames; a result file per "BD" reading.
void GlutestMintEdit(qz::parsers::ParseRun& run);

// The ASTM analysers with an order query read the block files 1 to blockCount - 1 of the
// transmission. A transmission that is a query writes no file: the report's `query` says so and
// holds its keys (the answer's 20 to 25, the single key of 1160, the header of 0980).
// 0980: 26-field lines, field 26 the specimen's second component; query keys 20, 22, 23.
void HA8180HostEdit(qz::parsers::ParseRun& run);
// 1160: "AIA-" analysers only; the query's one key in `query.key`.
void AIA900HostEdit(qz::parsers::ParseRun& run);
// 1190: the XS items of Ostrel's 1190 parser; query keys 20 to 23.
void XS800iHostEdit(qz::parsers::ParseRun& run);
// 1660 and 1730: the analyser's test number as item code; query keys 20 to 25.
void Cobas6000Edit(qz::parsers::ParseRun& run);
void CobasE411HostEdit(qz::parsers::ParseRun& run);

// 1671: the RS-M1 records of one message (records, each may still end in its ETX). Two tympanogram
// records in a row are a right and left pair, one alone is one ear, the first reflex record starts
// a run that takes the rest; each gives a side file and a result file pointing at it, as Ostrel's
// 1670.
void RSM1HostEdit(qz::parsers::ParseRun& run);
// 2620: the blocks of the transmission (records), the layout by the slot's FT01Format.
void FT01Edit(qz::parsers::ParseRun& run);

// 0855: the PocketChem report, the serial program's 0850 parser without its site rules.
using qz::parsers::urine::PU4010HostEdit;

// Block file n of the bidirectional program's receive loops: "<folder>_<n as four digits>.txt"
// in the reception's block folder ("c990/c990_0001.txt").
std::filesystem::path Ostrel2BlockFile(const qz::parsers::ParseRun& run, int n);

} // namespace qz::capture2
