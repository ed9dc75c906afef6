// Bone densitometer B-Cube (1490): measurement files of comma records and the examination images
// in the link folder. Each measurement of a measurement file gives a result file; each image is
// moved to its attachment name and then gets a result file of one carrier line.
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/bone/MachineReport.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/TextCodec.h"

namespace qz::parsers::bone {

namespace {

namespace fs = std::filesystem;

struct BItem {
    const char* name;
    const char* unit;
};

constexpr BItem kItems[] = {{"骨密度", ""},    {"面積", "mm"}, {"骨量", ""},     {"T-Score", "%"}, {"T-Score評価", ""},
                            {"Z-Score", "%"}, {"Z-Score評価", ""}, {"判定値", ""}, {"判定", ""}};

void Record(ParseRun& run, const std::string& record)
{
    // Each record names its own patient, sample, date and time: nothing is taken from the one before.
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    const std::vector<std::string> fields = Split(record, ',');
    for (std::size_t n = 1; n <= fields.size(); ++n) {
        const std::string value = RemoveAll(Trim(fields[n - 1]), "\"");
        // Each measurement of another patient, sample or time goes over in a file of its own: the
        // main program files a result file under its first line's patient and date.
        if (n == 11)
            run.Sample(run.line.KanjyaId + '\n' + run.line.KentaiNo + '\n' + run.line.KensaYmd + run.line.KensaHm);
        if (n == 2)
            run.SetPatientId(value);
        else if (n == 4)
            run.line.KentaiNo = SampleNo6(value);
        else if (n == 5)
            run.line.KensaYmd = RemoveAll(RemoveAll(value, "-"), "/");
        else if (n == 6)
            run.line.KensaHm = RemoveAll(value, ":");
        else if (n >= 11 && n <= 19 && !value.empty())
            chemistry::WriteComputed(run, ItemCode(run.Code(), static_cast<int>(10 * (n - 10))), kItems[n - 11].name,
                                     FrameValue(value), kItems[n - 11].unit);
    }
}

// The extension of a listed file in lower case, without its dot.
std::string ExtensionOf(const fs::path& file)
{
    const std::string e = file.extension().string();
    return AsciiLower(e.empty() ? e : e.substr(1));
}

} // namespace

void BCubeEdit(ParseRun& run)
{
    const std::string& outPtn = run.Ctx().settings.outPtn;
    const std::string ext = outPtn == "0" || outPtn.empty() ? "csv" : outPtn == "1" ? "txt" : "";
    // One listing for both kinds: the link folder's memory of steady files is one per tick.
    ImportCycle cycle(run, "*", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        if (ExtensionOf(file) != ext || (ext.empty() && file.has_extension()))
            continue;
        run.RawSaveFile(file, ++number, ext);
        const std::optional<std::string> text = cycle.ReadCp932(file);
        if (!text)
            continue; // it stays, to be read at a later tick, or it was set aside
        run.OpenResultFile();
        // A record that gave no value (one cut short, a line of another file) is kept raw and said,
        // not gone with its input without a word.
        UntakenRecords untaken(run);
        const std::vector<std::string> lines = TextLines(*text);
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (!lines[n].empty())
                untaken.Read(n + 1, lines[n], [&] { Record(run, lines[n]); });
        untaken.Keep("行");
        // Registered once its results are bound to go over, before their closing lines.
        cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
    number = 0;
    for (const fs::path& image : cycle.Ready()) {
        if (ExtensionOf(image) != "jpg")
            continue;
        // An image of no bytes would go over as an empty attachment: it is said and set aside.
        if (cycle.SetAsideIfNoBytes(image))
            continue;
        run.RawSaveFile(image, ++number, "jpg");
        run.Defaults();
        // A copy of the image is in place under its attachment name, durable with its line, before
        // the line goes over; the image leaves the link folder after it, in the step a restart
        // finishes, so a kill at any step keeps the line and its image together. An image that
        // stays opens no result file.
        const capture::NameResult attach = capture::ResultAttachName2(run.Ctx(), run.Ctx().jyusinDataPath2, "1");
        if (!attach.ok) {
            ImportError(run, "画像ファイルの保存先を作れません: " + attach.error);
            continue;
        }
        if (!CopyAttachment(run, image, attach.path, {}))
            continue;
        run.OpenResultFile();
        const std::vector<std::string> parts = Split(image.stem().string(), '_');
        run.SetPatientId(Trim(parts[0]));
        run.line.KensaYmd = parts.size() > 1 ? Trim(Left(parts[1], 8)) : std::string();
        run.line.KensaHm.clear();
        run.line.GazouFile = attach.path.string();
        run.line.KensaCd = "1490999";
        run.line.KensaName = "画像ファイル用";
        run.line.KensaDt = "JPG";
        run.WriteItem();
        cycle.HandOverAndRemove(image, EmptyFile::HandOver);
    }
}

} // namespace qz::parsers::bone
