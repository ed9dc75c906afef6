#pragma once
// The result parsers of the network capture program (Ostrel3), on Ostrel's parser frame. A link
// keeps the message of its instrument as the code's receive rules say and, once the message is
// complete, hands it to the parser of the slot's code in one call:
//
//   const NetParser* p = FindNetParser(ctx.Code4());
//   if (!p) ...                          // the code has no parser (1740, or one not built)
//   ParseInput message;
//   message.records = pieces;            // what the code's row below says
//   ParseReport r = RunNetParser(*p, ctx, message);
//
// The run works on a copy of `ctx` (its process supplies clock, counter, log pane) and never
// throws: a failure inside the parser is logged and reported in `r`, the link goes on listening.
// Whether the program ends after the run (ID entry modes "2" and "3") is the link's decision;
// `NetParser::keepsListening` says which codes stay in every mode.
//
// What each code reads from the ParseInput (the link fills exactly this):
//   2321, 1762, 0521, 1091, 2600  records: the message's pieces in arrival order, the piece that
//                                 completed the message included (JyusinRecords 0..last).
//   2490, 2590                    records[0]: the whole message text, pieces appended as received.
//   1101                          records[0]: the one piece.
//   2970, 3110                    records[0]: everything since the last run; segments end in CR
//                                 (a CR LF pair may stay or become CR, never be removed whole).
//   3140                          records[0]: the SendVitals message as received.
//   2550                          records: the pieces of one POCT1-A conversation, "<HEL.R01>"
//                                 first and the piece holding "<EOT.R01>" last.
//   2360                          block file "c2360_1.txt" in `folder` (blockCount 1).
//   2450                          block files 0..blockCount-1 in `folder` (ENQ file 0, EOT file
//                                 last).
//   3130                          rows: the reception table (record code, block-file name, text);
//                                 the control file "c3130_9999.txt" and the ".dat" blocks in
//                                 `folder`.
//   An empty `folder` is "c<code>" in the data folder (BaseFolder).
//
// The patient look-up a link answers with (UserInfoReq of 3140) is capture::CaptureDb::KanjyaInfoGet.
#include "capture/parsers/ParseFrame.h"

#include <span>
#include <string_view>

namespace qz::capture3 {

using qz::parsers::ParseInput;
using qz::parsers::ParseReport;
using qz::parsers::ParseRun;
using qz::parsers::ParserRoutine;

struct NetParser {
    const char* code;        // instrument code, four digits
    ParserRoutine routine;
    bool keepsListening;     // true: the program is not ended after the run in ID modes "2"/"3"
};

// The routines, by family. Each reads what its code's row above says.
// ASTM: 2321 AQT90, 1762 LC-767CRP, 0521 LC-660, 2490 UF-3000, 1091 AE-4020, 2600 MEK-9100,
// 2450 Yumizen H630.
void AQT90_TCPEdit(ParseRun& run);
void LC767CRP_TCPEdit(ParseRun& run);
void LC660_TCPEdit(ParseRun& run);
void UF3000Edit(ParseRun& run);
void AE4020_TCPEdit(ParseRun& run);
void MEK9100_ASTMEdit(ParseRun& run);
void YumizenH630Edit(ParseRun& run);
// HL7: 2590 MEK-9100, 2360 BiOLiS 30i, 2970 Immuno Reader II and 3110 Immuno AG2.
void MEK9100_HL7Edit(ParseRun& run);
void BiOLiS30iEdit(ParseRun& run);
void ImmunoReader2_TCPEdit(ParseRun& run);
// Point of care: 1101 LT-130 (line format), 2550 HemoCue WBC DIFF (POCT1-A).
void LT130_TCPEdit(ParseRun& run);
void HemoCueWBCDiffEdit(ParseRun& run);
// XML: 3140 HBP-1600 (SendVitals).
void HBP1600Edit(ParseRun& run);
// Spirometer: 3130 SP-390.
void SP390_TCPEdit(ParseRun& run);

// Every row of the table, in table order.
std::span<const NetParser> NetParsers();

// The parser of an instrument code ("2590" or "2590" without leading zeros); null when none.
const NetParser* FindNetParser(std::string_view code);

// One run of `parser` on one complete message.
ParseReport RunNetParser(const NetParser& parser, const capture::CaptureContext& ctx, const ParseInput& message);

} // namespace qz::capture3
