// NIDEK lensmeter XML files: LM-1800 in the JOIA form (2340, LM-7P files too), LM-1800 without
// prefixes (2341) and LM-7P in either form (3060). One reader that searches each line for the tags
// of the file's form, one lens side file line beside the eight items or the carrier line.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/TagLines.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/common/ResultRecord.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace qz::parsers::eye {

namespace {

// The fourteen values of a lens, then its five further values (LM-1800 only).
enum Lens { Sph, Cyl, Axs, Se, Add, Add2, NearSph, NearSph2, Prism, PrismBase, PrismX, PrismY, Uv, Confidence,
            Length, ChannelWidth, ChannelLength, Index, Green, kLensValues };
constexpr int kLmValues = Confidence + 1;

// The side markers of a form, tested in order on each line; the first found names the lens the
// following values belong to ('S': a lens of neither side, whose values are dropped).
struct SideMarker {
    std::string_view text;
    char side;
};
constexpr SideMarker kSides1800[] = {{"<nsLM:L>", 'L'}, {"<nsLM:R>", 'R'}, {"<R>", 'R'}, {"<L>", 'L'}};
constexpr SideMarker kSidesNidek7P[] = {{"<S>", 'S'}, {"<R>", 'R'}, {"<L>", 'L'}};
constexpr SideMarker kSidesJoia7P[] = {
    {"<nsLM:L>", 'L'}, {"<nsLM:R>", 'R'}, {"<nsLM:S>", 'S'}, {"<R>", 'R'}, {"<L>", 'L'}};

struct Vocabulary {
    std::string_view common, lm;     // tag prefixes of the header and of the lens values
    std::string_view sphere, near;   // "Sphere" / "Sphare" as the form spells it
    bool patientBlock;               // number and ID only inside the patient element
    bool further;                    // length, channel, index and green transmittance are read
    std::span<const SideMarker> sides;
};

constexpr Vocabulary kJoia1800{"nsCommon:", "nsLM:", "Sphere", "NearSphere", false, true, kSides1800};
constexpr Vocabulary kPlain1800{"", "", "Sphare", "NearSphare", false, true, kSides1800};
constexpr Vocabulary kJoia7P{"nsCommon:", "nsLM:", "Sphere", "NearSphere", true, false, kSidesJoia7P};
constexpr Vocabulary kNidek7P{"", "", "Sphere", "NearSphere", true, false, kSidesNidek7P};

// A value's tag: its name behind the form's prefix and the characters between the start text and
// the value (the quoted unit and ">"); a name without a unit is a plain element.
struct ValueTag {
    std::string_view name;
    std::size_t skip;
    bool unit;
};
constexpr ValueTag kConditionTags[] = {{"MeasureMode", 0, false},     {"DiopterStep", 4, true},
                                       {"AxisStep", 6, true},         {"CylinderMode", 0, false},
                                       {"PrismDiopterStep", 6, true}, {"PrismBaseStep", 6, true},
                                       {"PrismMode", 0, false},       {"AddMode", 0, false}};
constexpr int kConditions = static_cast<int>(std::size(kConditionTags));

struct LensExam {
    std::string model, date, time, number;
    std::optional<std::string> patient;
    std::array<std::string, kConditions> conditions;
    std::array<std::string, kLensValues> right, left;
};

// The value behind the tag `name` (prefix included) on the line: "<name unit=" and `skip` more
// characters, or "<name>", up to "</name>".
std::optional<std::string> TagValue(const TagLine& line, const std::string& name, std::size_t skip, bool unit)
{
    return line.Value("<" + name + (unit ? " unit=" : ">"), "</" + name + ">", skip);
}

// A prism's X or Y value: the base text (the three characters behind "base=" and its quotation
// mark, quotation marks removed) directly followed by the amount, which stands 16 characters past
// the start text for a base of two characters and 17 for one of three. A base of another width
// gives no value.
std::optional<std::string> PrismValue(const TagLine& line, const std::string& name)
{
    const std::string start = "<" + name + " unit=";
    if (!line.Has(start))
        return std::nullopt;
    const std::string_view text = line.Text();
    const std::size_t at = text.find("base=");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string base(text.substr(std::min(text.size(), at + 6), 3));
    base.erase(std::remove(base.begin(), base.end(), '"'), base.end());
    if (base.size() != 2 && base.size() != 3)
        return std::nullopt;
    const std::optional<std::string> amount = line.Value(start, "</" + name + ">", base.size() == 2 ? 16 : 17);
    if (!amount)
        return std::nullopt;
    return base + *amount;
}

// The file's lines searched for the form's tags, each line in the device's order; a later value
// replaces an earlier one. A lens value goes to the lens the last side marker named (none before
// the first marker or after an 'S' one: the value is dropped). A value whose closing tag is not on
// its line makes the file no file of the device (NotTheFormat).
LensExam ReadLens(const std::string& bytes, const Vocabulary& v)
{
    LensExam x;
    const std::string c(v.common), lm(v.lm);
    const std::string sphere(v.sphere), near(v.near);
    const ValueTag lensTags[kLmValues] = {
        {sphere, 4, true},         {"Cylinder", 4, true}, {"Axis", 6, true},      {"SE", 4, true},
        {"ADD", 4, true},          {"ADD2", 4, true},     {near, 4, true},        {{}, 4, true},
        {"Prism", 6, true},        {"PrismBase", 6, true}, {"PrismX", 0, true},   {"PrismY", 0, true},
        {"UVTransmittance", 4, true}, {"ConfidenceIndex", 0, false}};
    static constexpr ValueTag kFurther[] = {{"Length", 5, true},
                                            {"ChannelWidth", 5, true},
                                            {"ChannelLength", 5, true},
                                            {"Index", 0, false},
                                            {"GreenTransmittance", 4, true}};
    bool patient = false;
    char side = 0;
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
        if (auto t = TagValue(line, c + "ModelName", 0, false))
            x.model = *t;
        if (auto t = TagValue(line, c + "Date", 0, false))
            x.date = *t;
        if (auto t = TagValue(line, c + "Time", 0, false))
            x.time = *t;
        if (v.patientBlock) {
            if (line.Has("<" + c + "Patient>"))
                patient = true;
            if (line.Has("</" + c + "Patient>"))
                patient = false;
        }
        if (!v.patientBlock || patient) {
            if (auto t = TagValue(line, c + "No.", 0, false))
                x.number = *t;
            if (auto t = TagValue(line, c + "ID", 0, false))
                x.patient = qz::Trim(*t);
        }
        for (const SideMarker& marker : v.sides)
            if (line.Has(marker.text)) {
                side = marker.side;
                break;
            }
        for (int i = 0; i < kConditions; ++i) {
            const ValueTag& tag = kConditionTags[i];
            if (auto t = TagValue(line, lm + std::string(tag.name), tag.skip, tag.unit))
                x.conditions[static_cast<std::size_t>(i)] = *t;
        }
        std::array<std::string, kLensValues>* lens = side == 'R' ? &x.right : side == 'L' ? &x.left : nullptr;
        for (int i = 0; i < kLmValues; ++i) {
            const std::string name = lm + (i == NearSph2 ? near + "2" : std::string(lensTags[i].name));
            std::optional<std::string> t;
            if (i == PrismX || i == PrismY)
                t = PrismValue(line, name);
            else if (i == Confidence)
                // The element counts from its name; its value stands behind the whole opening tag.
                t = line.Has("<" + name) ? TagValue(line, name, 0, false) : std::nullopt;
            else
                t = TagValue(line, name, lensTags[i].skip, lensTags[i].unit);
            if (t && lens)
                (*lens)[static_cast<std::size_t>(i)] = *t;
        }
        if (v.further)
            for (std::size_t i = 0; i < std::size(kFurther); ++i)
                if (auto t = TagValue(line, std::string(kFurther[i].name), kFurther[i].skip, kFurther[i].unit); t && lens)
                    (*lens)[Length + i] = *t;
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
    ImportEyeFiles(run, [&](std::string&& bytes) {
        const LensExam x = ReadLens(bytes, m.vocabulary); // a file that is not the form's starts nothing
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
