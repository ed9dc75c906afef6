// A care laboratory's result files in the MEDIS format, taken at every polling tick (9040, 9050).
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/OptionFiles.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/MedisReader.h"

namespace qz::parsers::folderimport {

void KeaLaboEdit(ParseRun& run)
{
    // As the one-shot import: the lines said before any record is read name patient and key "0".
    run.Defaults();
    MedisRules rules;
    rules.patient = MedisRules::Patient::At23;
    // QZ_OPTION9050.DAT: the record's own code stays; no field 21.
    rules.columns = {2, 4, -1, {-1, 6, 5}, {-1, 8, 7}, {6, 5, 8, 7}};
    rules.unmatched = MedisRules::Unmatched::WriteLogged;
    rules.backupEnding = ".dat";
    rules.empty = EmptyFile::HandOver;
    rules.routine = "KeaLaboEdit";
    rules.listFile = "WkData9050.txt";
    rules.recordsFile = "WkData9050-2.txt";
    const capture::SettingsTable options = capture::OptionLoad9050(run.Ctx().baseFolder);
    capture::LogRefusedLines(run.Ctx(), options);
    const MedisOutcome out = ImportMedis(run, options, rules);
    // A link folder missing at any tick ends the program abnormally after the routine's own line.
    if (!out.folderUsable)
        EndWithoutLinkFolder(run);
    // Files still being written are read at a later tick: the pass says nothing of them.
    if (out.folderUsable && out.inputs == 0 && !out.found)
        run.LogLine("出力データなし -- ");
    if (out.handedOver > 0)
        run.LogLine("出力完了(Write) -- ");
}

} // namespace qz::parsers::folderimport
