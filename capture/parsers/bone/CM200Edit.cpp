// Ultrasound densitometers CM-200 (1020) and CM-300 (2740): one XML file per measurement in the
// link folder, its values found by their tags, and the report file it names moved beside the result
// as its attachment before the result goes over.
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/bone/MachineReport.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <map>
#include <vector>

namespace qz::parsers::bone {

namespace {

namespace fs = std::filesystem;

struct CmItem {
    const char* name;
    const char* tag200;
    const char* tag300; // nullptr: not read from a CM-300 file
    const char* unit200;
    const char* unit300;
    const char* cut300; // unit text the CM-300 writes into the value
};

constexpr CmItem kItems[] = {
    {"身長", "Height", "Height", "cm", "cm", "cm"},
    {"体重", "Weight", "Weight", "Kg", "Kg", "kg"},
    {"閉経年齢", "Menopause", "Menopause", "", "歳", "歳"},
    {"足サイズ", "FootSize", "FootSize", "", "cm", "cm"},
    {"踵温度", "HeelTemp", nullptr, "", "℃", ""},
    {"機器温度", "UnitTemp", "UnitTemp", "", "℃", "℃"},
    {"測定足", "Foot", "Foot", "", "", ""},
    {"SOS", "SOS", "SOS", "", "", ""},
    {"%YAM", "PercentYAM", "PersentYAM", "", "%", "%"},
    {"T-SCORE", "T-SCORE", "T-SCORE", "", "", ""},
    {"%AGE", "PercentAGE", "PersentAGE", "", "%", "%"},
    {"Z-SCORE", "Z-SCORE", "Z-SCORE", "", "", ""},
};

// Values by tag name ("ID", "Date", "Height", ...), the last occurrence winning.
using Values = std::map<std::string, std::string>;

// CM-200: each line of the Shift_JIS text; a value runs from its opening tag to its closing tag on
// the same line. A tag whose closing tag is not on its line is no value the device writes: `why`
// names it, and the file is set aside rather than read without that value.
Values ReadCm200(const std::string& text, std::string& why)
{
    std::vector<std::string> tags = {"ID", "Sex", "Date", "ImageFileName"};
    for (const CmItem& item : kItems)
        tags.push_back(item.tag200);
    Values v;
    for (const std::string& raw : TextLines(text)) {
        for (const std::string& tag : tags) {
            const std::string line = tag == "ID" ? Trim(raw) : raw;
            const std::string open = "<" + tag + ">", close = "</" + tag + ">";
            const std::size_t at = line.find(open);
            if (at == std::string::npos)
                continue;
            const std::size_t end = line.find(close, at + open.size());
            if (end == std::string::npos) {
                why = open + " の閉じタグが同じ行にありません";
                return {};
            }
            v[tag] = line.substr(at + open.size(), end - at - open.size());
        }
    }
    return v;
}

// CM-300: the UTF-8 text cut at its line ends; a value is its part without the unit text and the
// tags. The last line is read as well when no line end follows it: a value the device wrote there
// is a measurement like any other, and leaving it out would drop it without a word. A text without
// any line end is cut at its commas alone, and its last part is not read: the device writes a tag a
// line, so tags run together in one part would be read as one value ("12<Height>150cm</Height>" as
// the ID).
Values ReadCm300(const std::string& utf8)
{
    std::vector<std::string> parts;
    if (utf8.find_first_of("\r\n") != std::string::npos) {
        parts = TagPieces(utf8);
    } else {
        parts = Split(RemoveAll(utf8, "\""), ',');
        if (!parts.empty())
            parts.pop_back();
    }
    std::vector<std::pair<std::string, std::string>> tags = {{"ID", ""}, {"Sex", ""}, {"Date", "/"}, {"ImageFileName", ""}};
    for (const CmItem& item : kItems)
        if (item.tag300)
            tags.push_back({item.tag300, item.cut300});
    Values v;
    for (const std::string& part : parts)
        for (const auto& [tag, cut] : tags) {
            const std::string open = "<" + tag + ">", close = "</" + tag + ">";
            if (part.find(open) == std::string::npos)
                continue;
            std::string value = cut.empty() ? part : RemoveAll(part, cut);
            v[tag] = Trim(RemoveAll(RemoveAll(value, close), open));
        }
    return v;
}

// The report file the XML names: a bare file name inside the link folder, never a path.
fs::path ReportIn(const fs::path& folder, const std::string& name)
{
    const std::string n = Trim(name);
    if (n.empty() || n == "." || n == ".." || n.find_first_of("/\\") != std::string::npos)
        return {};
    return folder / n;
}

void Import(ParseRun& run, bool cm300)
{
    ImportCycle cycle(run, "*.xml", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    run.CloseFilesQuietly();
    const std::string& outPtn = run.Ctx().settings.outPtn;
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "xml");
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick
        // The encoding the file's mark or declaration names, else the device's own: Shift_JIS for
        // the CM-200, UTF-8 for the CM-300.
        const CheckedText text = DecodeXml(*bytes, cm300 ? XmlUndeclared::Utf8 : XmlUndeclared::Cp932);
        std::string why = text.error;
        const Values v = !text.ok() ? Values() : cm300 ? ReadCm300(text.text) : ReadCm200(text.text, why);
        if (!why.empty()) {
            cycle.Quarantine(file, why);
            continue;
        }
        const auto value = [&](const std::string& tag) {
            const auto it = v.find(tag);
            return it == v.end() ? std::string() : it->second;
        };
        run.Defaults();
        // The CM-200 writes the patient's tag into every file: one without it is the rest of a copy
        // cut after its first part went. Where no patient of the command line stands in for it, it
        // goes aside rather than under the default patient "0".
        if (!cm300 && !v.count("ID")) {
            run.SetPatientIdAsCut("");
            if (run.Ctx().patientId.empty() && (run.line.KanjyaId.empty() || run.line.KanjyaId == "0")) {
                cycle.Quarantine(file, "<ID> がありません");
                continue;
            }
        }
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.OpenResultFile();

        // The report is copied to its attachment name first, made durable with the results: a result
        // never names a file not there yet. The report leaves the link folder with the XML, in the
        // step a restart finishes, so a kill at any point never parts the results from it.
        std::string image = value("ImageFileName");
        if (cm300)
            image = outPtn == "0" ? image + ".pdf" : outPtn == "1" ? image + ".jpg" : std::string();
        fs::path report = image.empty() ? fs::path() : ReportIn(file.parent_path(), image);
        if (!image.empty() && (report.empty() || cycle.IsInput(report))) {
            ImportError(run, "レポートファイル名が不正なため添付しません: " + image);
            report.clear();
        }
        std::error_code ec;
        if (!report.empty() && !IsPlainFile(report)) {
            // The results go over without it, never without a word.
            if (fs::exists(fs::symlink_status(report, ec)))
                ReportLeftEntry(report);
            else
                ImportError(run, "レポートファイルがないためレポートなしで取り込みます: " + image);
        } else if (!report.empty()) {
            if (const std::optional<fs::path> other = cycle.AlsoNamedBy(file, image))
                ImportError(run, "レポートファイルは他の入力にも記載されています: " + image + " (" +
                                     other->filename().string() + ")");
            if (outPtn == "0" || outPtn == "1")
                run.RawSaveFile(report, number, outPtn == "0" ? "PDF" : "JPG");
            const capture::NameResult attach = capture::ResultAttachName(run.Ctx(), run.Ctx().jyusinDataPath2, outPtn);
            if (attach.ok && !attach.path.empty()) {
                if (CopyAttachment(run, report, attach.path, {})) {
                    run.line.GazouFile = attach.path.string();
                    cycle.RemoveWith(report);
                } else if (IsPlainFile(cycle.OnDisk(report))) {
                    // Nothing goes over without its report: the XML stays for a later tick.
                    run.Fail();
                } // else set aside as no report at all: the results go over without it

            }
        }

        const std::string id = value("ID");
        for (std::size_t i = 0; i < std::size(kItems); ++i) {
            const CmItem& item = kItems[i];
            std::string text = Trim(value(cm300 ? (item.tag300 ? item.tag300 : "") : item.tag200));
            if (!cm300 && i == 6)
                text = text == "R" ? "右足" : text == "L" ? "左足" : "";
            if (text.empty())
                continue;
            run.line.KensaYmd = RemoveAll(RemoveAll(value("Date"), "/"), "-");
            if (cm300)
                run.SetPatientId(id);
            else
                run.SetPatientIdAsCut(id); // blanks around a number go with its leading zeros
            chemistry::WriteComputed(run, ItemCode(run.Code(), static_cast<int>(10 * (i + 1))), item.name,
                                     FrameValue(text), cm300 ? item.unit300 : item.unit200);
        }
        // Registered once its results are over; the pair is its only log.
        if (cycle.HandOverAndRemove(file, EmptyFile::HandOver))
            RegisteredLog(run);
    }
}

} // namespace

void CM200Edit(ParseRun& run) { Import(run, false); }

void CM300Edit(ParseRun& run) { Import(run, true); }

} // namespace qz::parsers::bone
