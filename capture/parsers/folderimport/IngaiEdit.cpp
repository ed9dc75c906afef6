// Outside-lab result files in the MEDIS format, taken once when communication starts (9010).
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/OptionFiles.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/MedisReader.h"

namespace qz::parsers::folderimport {

void IngaiEdit(ParseRun& run)
{
    // The record fields start from their start values: the lines said before any record is read
    // (a missing folder, no data) name patient "0" and entry key "0".
    run.Defaults();
    MedisRules rules;
    rules.patient = MedisRules::Patient::At9;
    rules.columns = kOption9010Columns;
    rules.unmatched = MedisRules::Unmatched::WriteShown;
    rules.backupEnding = ".txt";
    rules.empty = EmptyFile::HandOver;
    rules.routine = "IngaiEdit";
    rules.listFile = "WkData9010.txt";
    rules.recordsFile = "WkData9010-2.txt";
    const capture::SettingsTable options = capture::OptionLoad9010(run.Ctx().baseFolder);
    capture::LogRefusedLines(run.Ctx(), options);
    const MedisOutcome out = ImportMedis(run, options, rules);
    // The import runs once per start: without its link folder, "no data" would pass for an empty
    // folder, so the program ends abnormally after the routine's own line.
    if (!out.folderUsable)
        EndWithoutLinkFolder(run);
    if (out.inputs == 0) {
        if (out.folderUsable)
            run.LogLine("出力データなし -- ");
        run.Report().notice = "出力データがありません。";
        return;
    }
    // Each item the option table lacks is told in a box of its own, before the outcome.
    run.Report().messages = out.unknownItems;
    if (out.handedOver > 0)
        run.LogLine("出力完了(Write) -- ");
    run.Report().notice = "処理完了しました。";
}

} // namespace qz::parsers::folderimport
