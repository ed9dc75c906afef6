// HandyRef-K images: "<patient>_<date>_<time>_x_x_<marker>.jpg" in the link folder. Consecutive
// images of one patient and day form a group: each is copied into the side-file folder under an
// attachment name and listed by that name in the group's result file (pseudo-code 2925); the images
// leave the link folder only once that file lies in the hand-over folder, so that a program killed
// in between finds them again at its next start.
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/Text.h"

#include <cstdio>

namespace qz::parsers::eye {

namespace {

constexpr int kItems = 10; // File01 to File10

} // namespace

void HandyRefKImageEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.jpg", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    if (cycle.Ready().empty())
        return;
    std::string patient, date;
    bool open = false;
    int position = 0;
    int number = 0;
    int waiting = 0; // images past the tenth of their group, left for the next tick
    std::vector<std::filesystem::path> placed; // the group's images whose copies its lines name
    // Images that cannot be taken go aside once every group went over: set aside in the middle of
    // a group, they would take the group's place as the input at hand.
    std::vector<std::pair<std::filesystem::path, std::string>> refused;
    // The group's result file goes over with its first placed image as the input and the others
    // removed with it; a group whose result file cannot go over keeps its images, to be taken again.
    const auto close = [&] {
        if (open && placed.empty())
            run.DiscardFiles();
        else if (open) {
            for (std::size_t k = 1; k < placed.size(); ++k)
                cycle.RemoveWith(placed[k]);
            cycle.HandOverAndRemove(placed[0], EmptyFile::Delete);
        }
        open = false;
        placed.clear();
    };
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "jpg");
        const std::vector<std::string> parts = qz::Split(file.stem().string(), '_');
        if (parts.size() < 3) {
            refused.emplace_back(file, "画像ファイル名を解釈できません");
            continue;
        }
        if (!open || parts[0] != patient || parts[1] != date) {
            close();
            patient = parts[0];
            date = parts[1];
            position = 0;
            run.Defaults();
            run.OpenResultFile();
            open = true;
            run.line.KanjyaId = patient;
            run.ApplyCommandLinePatient(); // the operator's patient, as for the examination's XML files
            run.line.KensaYmd = date;
            run.line.KensaHm = parts[2];
            run.line.KensaKikiCd = "2925";
            run.line.Kaisya = "HVE";
        } else if (position >= kItems) {
            ++waiting;
            continue;
        }
        // The name part stays readable (Japanese included), confined to its folder.
        std::string middle = parts.size() >= 6 ? parts[5] : std::string();
        const capture::NameResult name =
            capture::ResultAttachName3(run.Ctx(), run.Ctx().jyusinDataPath2, "1", middle, true);
        if (name.tooLong) {
            refused.emplace_back(file, name.error);  // no later tick makes the name either
            continue;
        }
        if (!name.ok) {
            if (cycle.FirstSaying(file)) // tried again at every tick: said once while it stays
                ImportError(run, "画像の保存先を作れません: " + name.error);
            continue;
        }
        if (!CopyAttachment(run, file, name.path))
            continue; // the image stays, to be taken at a later tick
        placed.push_back(file);
        KillPointForTests("image-placed");
        ++position;
        char code[8];
        std::snprintf(code, sizeof code, "%03d", position * 10);
        char label[8];
        std::snprintf(label, sizeof label, "File%02d", position);
        run.line.KensaCd = std::string("2925") + code;
        run.line.KensaName = label;
        run.line.KensaDt = name.path.filename().string();
        run.WriteItem(run.Name() + "(画像)");
    }
    close();
    for (const auto& [file, reason] : refused)
        cycle.Quarantine(file, reason);
    if (waiting > 0)
        run.LogTexts("1組11枚目以降の画像" + std::to_string(waiting) + "件は次回に取り込みます -- " + run.Ctx().Tail(),
                     "1組11枚目以降の画像" + std::to_string(waiting) + "件は次回に取り込みます -- " + run.Ctx().Tail());
}

} // namespace qz::parsers::eye
