#pragma once
// The audiometer and tympanometer parsers of Ostrel.
#include "capture/parsers/ParseFrame.h"

namespace qz::parsers::hearing {

void AA97BEdit(ParseRun& run); // 0010
void AA79Edit(ParseRun& run);  // 0240
void AA75Edit(ParseRun& run);  // 2420
void AA77AEdit(ParseRun& run);  // 1250
void AAM1Edit(ParseRun& run);   // 1680 pure-tone records
void AAM1_2Edit(ParseRun& run); // 1680 speech records
void AA58Edit(ParseRun& run);   // 1870
void RS33Edit(ParseRun& run);   // 0070 both ears
void RS33_2Edit(ParseRun& run); // 0070 one ear
void RS33MEdit(ParseRun& run);  // 0070 acoustic reflex
void RS41Edit(ParseRun& run);   // 1310 both ears
void RS41_2Edit(ParseRun& run); // 1310 one ear
void RSM1Edit(ParseRun& run);   // 1670 both ears
void RSM1_2Edit(ParseRun& run); // 1670 one ear
void RSM1_2FullEdit(ParseRun& run); // one ear with the two-ear curve's 1001 points (1671)
void RSM1MEdit(ParseRun& run);  // 1670 acoustic reflex
// 1671 acoustic reflex: a run of records of any length, an ear block at the first record of each ear;
// `firstEntry` is the message's entry number (from 1) of the run's first record, which numbers the
// raw copies.
void RSM1MRunEdit(ParseRun& run, int firstEntry);
void RS22Edit(ParseRun& run);   // 0390, 0950, 0955, 0960: nothing is read
void DF70Edit(ParseRun& run);   // 3020, link folder

} // namespace qz::parsers::hearing
