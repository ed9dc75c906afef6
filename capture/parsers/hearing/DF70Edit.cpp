// The DF-70 audiometry link software (3020): per examination a text file (patient, date, name part
// of the image) and a JPEG of the same base name in the link folder; one carrier line per text
// file, naming the image copied beside the results.
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"

namespace qz::parsers::hearing {

namespace fs = std::filesystem;

void DF70Edit(ParseRun& run)
{
    if (const std::string& inData = run.Ctx().settings.inData; inData.empty() || !fs::is_directory(inData))
        return; // no link folder: nothing to do, nothing said
    ImportCycle cycle(run, "*.txt", ImportCycle::Walk::FolderOnly);
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const fs::path& text : cycle.Ready()) {
        const auto image = FileNamed(text.parent_path(), text.stem().string(), "jpg");
        if (image && !cycle.CompanionReady(*image))
            continue; // the image is still being written: the pair waits for the next tick
        ++number;
        run.RawSaveFile(text, number, "TXT");
        if (image)
            run.RawSaveFile(*image, number, "jpg");
        // A text of no bytes names no patient and no date: no examination to hand over. Said and
        // set aside with its image, never handed over as a bare record under patient "0".
        if (std::error_code ec; fs::file_size(cycle.OnDisk(text), ec) == 0 && !ec) {
            if (image)
                cycle.RemoveWith(*image);
            cycle.HandOverAndRemove(text, EmptyFile::Delete);
            continue;
        }
        std::string why;
        const auto lines = FileLines(cycle.OnDisk(text), TextCode::Cp932, &why);
        if (!lines) {
            cycle.Quarantine(text, why);
            continue;
        }
        auto line = [&](std::size_t n) { return n <= lines->size() ? Trim((*lines)[n - 1]) : std::string(); };
        run.Defaults();
        run.line.Kaisya = "HVE";
        run.line.KensaYmd = line(2);
        run.SetPatientId(line(1));
        // The image goes beside the results before the line naming it; without one the line names none.
        if (image) {
            std::string middle = line(5);
            // The name part stays readable (Japanese included), confined to its folder.
            const capture::NameResult target =
                capture::ResultAttachName3(run.Ctx(), run.Ctx().jyusinDataPath2, "1", middle, true);
            if (target.tooLong) {
                // No later tick makes the name either: the pair goes aside.
                cycle.Quarantine(text, target.error);
                cycle.Quarantine(*image, target.error);
                continue;
            }
            if (!CopyAttachment(run, *image, target.path, target.error))
                continue;
            run.line.GazouFile = target.path.string();
        }
        run.OpenResultFile();
        run.WriteItem();
        if (image)
            cycle.RemoveWith(*image);
        cycle.HandOverAndRemove(text, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::hearing
