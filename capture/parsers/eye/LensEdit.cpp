// NIDEK lensmeter XML files: LM-1800 in the JOIA form (2340, LM-7P files too), LM-1800 without
// prefixes (2341) and LM-7P in either form (3060). One reader with the element names of each form
// as rows, one lens side file line beside the eight items or the carrier line.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/common/ResultRecord.h"
#include "base/foundation/Text.h"

#include <array>
#include <optional>

namespace qz::parsers::eye {

namespace {

// The fourteen values of a lens, then its five further values (LM-1800 only).
enum Lens { Sph, Cyl, Axs, Se, Add, Add2, NearSph, NearSph2, Prism, PrismBase, PrismX, PrismY, Uv, Confidence,
            Length, ChannelWidth, ChannelLength, Index, Green, kLensValues };
constexpr int kLmValues = Confidence + 1;
constexpr int kConditions = 8;

struct Vocabulary {
    std::string_view common, lm;     // element prefixes of the header and of the lens values
    std::string_view sphere, near;   // "Sphere" / "Sphare" as the form spells it
    bool patientBlock;               // number and ID only inside the patient element
    bool further;                    // length, channel, index and green transmittance are read
    bool singleLens;                 // an "S" element names a lens of neither side (LM-7P)
};

constexpr Vocabulary kJoia1800{"nsCommon:", "nsLM:", "Sphere", "NearSphere", false, true, false};
constexpr Vocabulary kPlain1800{"", "", "Sphare", "NearSphare", false, true, false};
constexpr Vocabulary kJoia7P{"nsCommon:", "nsLM:", "Sphere", "NearSphere", true, false, true};
constexpr Vocabulary kNidek7P{"", "", "Sphere", "NearSphere", true, false, true};

constexpr std::string_view kConditionNames[kConditions] = {"MeasureMode",      "DiopterStep",   "AxisStep",
                                                            "CylinderMode",     "PrismDiopterStep", "PrismBaseStep",
                                                            "PrismMode",        "AddMode"};

struct LensExam {
    std::string model, date, time, number;
    std::optional<std::string> patient;
    std::array<std::string, kConditions> conditions;
    std::array<std::string, kLensValues> right, left;
};

// The value a lens element gives: its index in Lens, or -1.
int LensValue(const Vocabulary& v, std::string_view name)
{
    static constexpr std::pair<std::string_view, Lens> kFurther[] = {
        {"Length", Length}, {"ChannelWidth", ChannelWidth}, {"ChannelLength", ChannelLength},
        {"Index", Index},   {"GreenTransmittance", Green}};
    if (v.further)
        for (const auto& [n, lens] : kFurther)
            if (name == n)
                return lens;
    if (!name.starts_with(v.lm))
        return -1;
    name.remove_prefix(v.lm.size());
    const std::string sphere(v.sphere), near(v.near);
    const std::string names[kLmValues] = {sphere, "Cylinder", "Axis", "SE", "ADD", "ADD2", near, near + "2",
                                          "Prism", "PrismBase", "PrismX", "PrismY", "UVTransmittance",
                                          "ConfidenceIndex"};
    for (int i = 0; i < kLmValues; ++i)
        if (name == names[i])
            return i;
    return -1;
}

LensExam ReadLens(const EyeXml& xml, const Vocabulary& v)
{
    LensExam x;
    const std::string c(v.common), lm(v.lm);
    const std::string sides[] = {lm + "R", lm + "L", "R", "L"};
    const std::string single = lm + "S";
    // The lens a value belongs to is the one the last side element named, in file order: the
    // instrument writes some values after the side element has closed. The LM-7P's "S" element
    // names no lens of the patient, so its values and those after it go nowhere until the next
    // side element; the LM-1800 knows no such element and keeps the lens named before it.
    std::array<std::string, kLensValues>* marked = nullptr;
    xml.Walk([&](const EyeXml::Element& e) {
        const std::string_view n = e.name;
        if (n == sides[0] || n == sides[2])
            marked = &x.right;
        else if (n == sides[1] || n == sides[3])
            marked = &x.left;
        else if (v.singleLens && n == single)
            marked = nullptr;
        const bool header = n.starts_with(c);
        const std::string_view local = header ? n.substr(c.size()) : std::string_view();
        if (header && local == "ModelName")
            x.model = e.text;
        else if (header && local == "Date")
            x.date = e.text;
        else if (header && local == "Time")
            x.time = e.text;
        else if (header && (local == "No." || local == "ID")) {
            if (v.patientBlock && e.Enclosing({c + "Patient"}) < 0)
                return;
            if (local == "No.")
                x.number = e.text;
            else
                x.patient = qz::Trim(e.text);
        } else if (n.starts_with(lm)) {
            for (int i = 0; i < kConditions; ++i)
                if (n.substr(lm.size()) == kConditionNames[i]) {
                    x.conditions[static_cast<std::size_t>(i)] = e.text;
                    return;
                }
        }
        const int value = LensValue(v, n);
        if (value < 0)
            return;
        // Before any side element, or after an LM-7P "S" element, the value has no lens.
        if (!marked)
            return;
        std::string text = e.text;
        if (value == PrismX || value == PrismY)
            text = e.Attr("base") + text;
        (*marked)[static_cast<std::size_t>(value)] = text;
    });
    return x;
}

// The one line of the lens side file: 55 fields, each followed by ",".
std::string LensSideLine(const LensExam& x)
{
    std::string line;
    const auto field = [&](std::string_view f) {
        line += capture::CleanField(f);
        line += ',';
    };
    field(qz::ReplaceAll(x.date, "-", "/") + "H");
    field(x.time);
    field(x.number);
    field(x.patient.value_or(""));
    field("Measurement conditions");
    for (const std::string& c : x.conditions)
        field(c);
    for (const auto* lens : {&x.right, &x.left}) {
        field(lens == &x.right ? "RLM" : "LLM");
        for (int i = 0; i < kLmValues; ++i)
            field((*lens)[static_cast<std::size_t>(i)]);
    }
    for (const auto* lens : {&x.right, &x.left}) {
        field(lens == &x.right ? "R_anydata" : "L_anydata");
        for (int i = Length; i <= Green; ++i)
            field((*lens)[static_cast<std::size_t>(i)]);
    }
    return line;
}

// The detail lines (LogMeisai "1") of the output of one file, which the two file forms word apart.
struct LensDetail {
    bool sideOpenNamesResult;    // "出力データopenG:" names the result file, then "出力データopen(ato):" follows
    std::string_view closeSide;  // after the side file is closed
    std::string_view carrier;    // after the line that carries only the side file
};
constexpr LensDetail kJoiaDetail{false, "出力データclose(G):", "出力データWrite2:"};
constexpr LensDetail kPlainDetail{true, "出力データclose:", "出力データWrite:"};
// The input's own detail lines are the importer frame's; those of the output are said as it is written.
constexpr EyeDetail kLensInputDetail{"Start:", "受信データ保存(xml):", "受信データopen:", "受信データclose:"};

struct LensModel {
    const Vocabulary& vocabulary;
    bool (*accepted)(const std::string& model);
    std::string_view itemCode; // empty: the slot's code
    const LensDetail& detail;
};

// One tick: each file read, its side file and its lines written, handed over before it is removed.
void ImportLens(ParseRun& run, const LensModel& m)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    ImportEyeXml(run, [&](const EyeXml& xml) {
        const LensExam x = ReadLens(xml, m.vocabulary);
        run.Defaults();
        run.line.KensaYmd.clear();
        run.OpenResultFile();
        const std::string work = run.PendingFiles().back().workName.string();
        DetailLine(run, "出力データopen:", work);
        if (!m.accepted(x.model)) {
            run.WriteErrorLine("検査機器不明。kiki=" + x.model);
            DetailLine(run, "出力データclose:", work);
            return true;
        }
        spirometer::SideFile side(run);
        if (side.Path().empty())
            return false;
        const std::string sidePath = side.PathText();
        DetailLine(run, "出力データopenG:", m.detail.sideOpenNamesResult ? work : sidePath);
        if (m.detail.sideOpenNamesResult)
            DetailLine(run, "出力データopen(ato):", work + "-1");
        side.Line(LensSideLine(x));
        if (!side.Write())
            return false; // kept for the next tick
        DetailLine(run, "出力データWrite(G):", sidePath);
        DetailLine(run, m.detail.closeSide, sidePath);
        run.line.GazouFile = sidePath;
        run.line.KensaYmd = RemoveAll(x.date, "-");
        run.line.KensaHm = RemoveAll(x.time, ":");
        run.line.KentaiNo = Mask0(x.number, 6);
        EyePatient(run, x.patient ? &*x.patient : nullptr);
        if (run.Ctx().settings.laboOut != "0") {
            run.WriteItem(); // the line that carries the side file
            DetailLine(run, m.detail.carrier, work);
            DetailLine(run, "出力データclose:", work);
            return true;
        }
        static constexpr struct {
            std::string_view item, name, unit;
            bool right;
            Lens value;
        } kItems[] = {{"010", "SPH_R", "D", true, Sph},   {"020", "CYL_R", "D", true, Cyl},
                      {"030", "AXS_R", "deg", true, Axs}, {"040", "ADD_R", "D", true, Add},
                      {"050", "SPH_L", "D", false, Sph},  {"060", "CYL_L", "D", false, Cyl},
                      {"070", "AXS_L", "deg", false, Axs}, {"080", "ADD_L", "D", false, Add}};
        const std::string code = m.itemCode.empty() ? run.Code() : std::string(m.itemCode);
        for (const auto& item : kItems) {
            run.line.KensaCd = code + std::string(item.item);
            run.line.KensaName = item.name;
            run.line.Tani = item.unit;
            run.line.KensaDt = FullWidthSigns((item.right ? x.right : x.left)[item.value]);
            run.WriteItem();
            DetailLine(run, "出力データWrite:", work);
        }
        DetailLine(run, "出力データclose:", work);
        return true;
    }, kLensInputDetail);
}

bool Lm1800OrLm7P(const std::string& model) { return model.starts_with("LM-1800") || model.starts_with("LM-7P"); }
bool Lm1800(const std::string& model) { return model.starts_with("LM-1800"); }
bool Lm7P(const std::string& model) { return model.starts_with("LM-7P"); }

} // namespace

void LM1800Edit(ParseRun& run)
{
    ImportLens(run, {kJoia1800, Lm1800OrLm7P, "", kJoiaDetail});
}

void LM1800_2Edit(ParseRun& run)
{
    ImportLens(run, {kPlain1800, Lm1800, "2340", kPlainDetail});
}

void LM7PEdit(ParseRun& run)
{
    ImportLens(run, {run.Ctx().settings.eyeFormat == "1" ? kJoia7P : kNidek7P, Lm7P, "", kJoiaDetail});
}

} // namespace qz::parsers::eye
