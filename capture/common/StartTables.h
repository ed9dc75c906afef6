#pragma once
// The tables a capture program loads once at start, by its instrument code, and keeps for its
// whole run. They live in the process (shared by every copy of the context); parsers and importers
// read them through `ctx.Tables()`.
//
// Usage:
//   *process.tables = LoadStartTables(ctx);              // at start (may end the program: SeqLoad)
//   const SettingsTable& map = ctx.Tables().option1350;   // in the parser of 1350
//   if (int row = map.FindRow(1, testCode)) name = map.Cell(row, 2);
//   ctx.Tables().history1570.Append(key);                 // the only table that grows
//
// A program serves one instrument code, so only the tables of that code are filled; the others
// stay empty. The outside-laboratory tables (9010, 9050, 9060) are not here: their importers load
// them at every import run.
#include <set>
#include <string>
#include <utility>

#include "capture/common/CaptureContext.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/SeqLoad.h"
#include "capture/common/SettingsTable.h"

namespace qz::capture {

struct StartTables {
    // QZ_OPTION<code>.DAT
    SettingsTable option9000, option9000_2, option9030, option1350, option1380, option1720, option2190;
    OptionHistory1570 history1570{{}};
    // Item tables (QZ_DATA*, QZ_KENSAKOMOKU*)
    SettingsTable data1730, data2760, data2770, komoku1610, komoku3000, komoku3150;
    // QZ_KENSAKOMOKU.DAT of the network capture program (code 2360): 1 instrument, 2 test code,
    // 3 name, 4 item code.
    SettingsTable komoku;
    // The 7180 and 3100 chemistry analysers of the bidirectional program: test number -> item.
    SettingsTable option2140, komoku2990;
    // QZ_SEQ.DAT (codes 9017, 9018)
    SeqPositions seq;
    // The table lines that did not decode and were logged (file, line number): each is logged once
    // while the program runs, also where an importer loads its table at every tick.
    std::set<std::pair<std::string, int>> refusalsLogged;
};

// Loads the tables of ctx.mcd from ctx.baseFolder. A damaged QZ_SEQ.DAT ends the program through
// ErrEnd (throws ProgramEnd), as SeqLoad does. The 2990 table logs what it loaded.
StartTables LoadStartTables(const CaptureContext& ctx);

} // namespace qz::capture
