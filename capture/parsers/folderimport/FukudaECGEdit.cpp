// Electrocardiograph files: no result is read from them. Date, time and patient come from the file
// name ("<a>_<b>_<date>_<time>_ID<patient>.ECG"); the file is copied as an attachment into the side
// folder and one result file points to the copy, so the examination is registered with its ECG.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

namespace qz::parsers::folderimport {

void FukudaECGEdit(ParseRun& run)
{
    run.Defaults();
    ImportCycle cycle(run, "*.ECG", ImportCycle::Walk::Recursive, ImportCycle::Named("FukudaECGEdit"));
    // A missing link folder is said once by the cycle and the polling goes on: the folder may be
    // a share that comes back, and ending the program would stop the other inputs of the site.
    if (!AnyInput(run, cycle))
        return;
    CurrentLine& l = run.line;
    // Every file's closing line names the ECG file read last.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++number;
        const std::vector<std::string> parts = Split(file.filename().string(), '_');
        if (parts.size() < 5) {
            // Without date, time and patient in its name the file cannot be placed.
            cycle.Quarantine(file, "ファイル名不正");
            continue;
        }
        // A name whose date is no date gives no result the examination could be filed under: the
        // file is set aside before its copy is made.
        const std::string ymd = Trim(parts[2]);
        if (ymd != "00000000" && !IsYmdDate(ymd)) {
            cycle.Quarantine(file, "ファイル名の日付(" + ymd + ")は日付ではありません");
            continue;
        }
        // An ECG file of no bytes would go over as an empty attachment: it is said and set aside.
        if (cycle.SetAsideIfNoBytes(file))
            continue;
        run.RawSaveFile(file, number, "ecg", ParseRun::RawNumber::InStampToo);
        run.Defaults();
        l.KensaYmd = ymd;
        l.KensaHm = Trim(parts[3]);
        run.SetPatientId(RemoveAll(RemoveAll(Trim(parts[4]), "ID"), ".ECG"));
        // The result file is named first, then its attachment.
        run.OpenResultFile();
        const capture::NameResult attach = capture::ResultAttachName(run.Ctx(), run.Ctx().jyusinDataPath2, "2");
        // The result goes over only with its attachment in place; otherwise the file stays.
        if (!CopyAttachment(run, file, attach.path, attach.ok ? std::string() : attach.error)) {
            run.DiscardFiles();
            continue;
        }
        l.GazouFile = attach.path.string();
        run.WriteItem();
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::folderimport
