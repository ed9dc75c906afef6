// Auto kerato-refractometers KR-1 (1820) and KR-800 (1990) over the LAN: one JOIA XML file per
// examination in the link folder. Each file gives up to 25 median items and the eye chart of the
// medians and the first ten readings of both eyes. The file is searched line by line for its tags.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/TagLines.h"

#include <array>
#include <map>
#include <optional>

namespace qz::parsers::eye {

namespace {

struct Cell3 {
    std::string radius, power, axis;
};

// What one eye of a file holds, by list number (0 the median, 1.. the readings).
struct EyeCells {
    std::map<int, Refraction> ref;
    std::map<int, std::string> se;
    std::map<int, std::array<Cell3, 3>> km; // blocks R1, R2, Cylinder
};

struct Examination {
    JoiaHead head;
    std::string sample, type;
    std::string vd, pd;
    EyeCells eyes[2]; // right, left
};

// The file's lines searched for the device's tags, each line in the device's order; a later value
// replaces an earlier one. A value of a table goes to the current eye under the current list
// entry (shared by the refraction and keratometry lists) and, for the keratometry, the current
// block; without an eye, without an entry of 0 to 100, or outside a block it is dropped. A value
// whose closing tag is not on its line makes the file no file of the device (NotTheFormat).
Examination Read(const std::string& bytes)
{
    Examination x;
    int eye = -1;
    std::string index; // the list entry as cut; "0" the median
    int block = -1;    // 0 R1, 1 R2, 2 cylinder, 3 average
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
        // The sample number counts inside the patient block, from the line after its tag.
        if (x.head.inPatient) {
            if (auto v = line.Element("nsCommon:No."))
                x.sample = *v;
        }
        x.head.Line(line);
        if (auto v = line.Fixed("Measure type=", 4))
            x.type = *v;
        static constexpr const char* kEyes[] = {"<nsREF:R>", "<nsREF:L>", "<nsKM:R>", "<nsKM:L>"};
        for (std::size_t n = 0; n < std::size(kEyes); ++n)
            if (line.Has(kEyes[n])) {
                eye = static_cast<int>(n % 2);
                break;
            }
        if (auto v = line.Value("<nsREF:VD unit=", "</nsREF:VD>", 5))
            x.vd = *v;
        if (auto no = line.Fixed("<nsREF:List No=", 3))
            index = *no;
        if (line.Has("<nsREF:Median>"))
            index = "0";
        {
            const int at = ListNumber(index);
            EyeCells* c = eye >= 0 && at >= 0 && at <= 100 ? &x.eyes[eye] : nullptr;
            if (auto v = line.Value("<nsREF:Sphere unit=", "</nsREF:Sphere>", 4); v && c)
                c->ref[at].sphere = *v;
            if (auto v = line.Value("<nsREF:Cylinder unit=", "</nsREF:Cylinder>", 4); v && c)
                c->ref[at].cylinder = *v;
            if (auto v = line.Value("<nsREF:Axis unit=", "</nsREF:Axis>", 6); v && c)
                c->ref[at].axis = *v;
            if (auto v = line.Value("<nsREF:SE unit=", "</nsREF:SE>", 4); v && c)
                c->se[at] = *v;
        }
        if (auto v = line.Value("<nsREF:Distance unit=", "</nsREF:Distance>", 5))
            x.pd = *v;
        if (auto no = line.Fixed("<nsKM:List No=", 3))
            index = *no;
        if (line.Has("<nsKM:Median>"))
            index = "0";
        if (line.Has("<nsKM:Average>"))
            block = 3;
        else if (line.Has("<nsKM:Cylinder>"))
            block = 2;
        else if (line.Has("<nsKM:R2>"))
            block = 1;
        else if (line.Has("<nsKM:R1>"))
            block = 0;
        else if (line.Has("</nsKM:Average>") || line.Has("</nsKM:Cylinder>") || line.Has("</nsKM:R2>") ||
                 line.Has("</nsKM:R1>"))
            block = -1;
        {
            const int at = ListNumber(index);
            EyeCells* c = eye >= 0 && at >= 0 && at <= 100 && block >= 0 ? &x.eyes[eye] : nullptr;
            // The average's values reach no output; they are not kept.
            if (c && block == 3)
                c = nullptr;
            if (auto v = line.Value("<nsKM:Radius unit=", "</nsKM:Radius>", 5); v && c)
                c->km[at][block].radius = *v;
            if (auto v = line.Value("<nsKM:Power unit=", "</nsKM:Power>", 4); v && c)
                c->km[at][block].power = *v;
            if (auto v = line.Value("<nsKM:Axis unit=", "</nsKM:Axis>", 6); v && c)
                c->km[at][block].axis = *v;
        }
    });
    return x;
}

Kerato KeratoOf(const EyeCells& cells, int index)
{
    Kerato k;
    const auto it = cells.km.find(index);
    if (it == cells.km.end())
        return k;
    const auto& b = it->second;
    return {b[0].radius, b[0].power, b[0].axis, b[1].radius, b[1].power, b[1].axis, b[2].power, b[2].axis};
}

template <typename Map, typename T = typename Map::mapped_type>
T CellOf(const Map& map, int index)
{
    const auto it = map.find(index);
    return it == map.end() ? T{} : it->second;
}

EyeChartSide ChartSide(const EyeCells& cells)
{
    EyeChartSide side;
    side.kerato = KeratoOf(cells, 0);
    side.ref = CellOf(cells.ref, 0);
    side.se = CellOf(cells.se, 0);
    for (int n = 1; n <= 10; ++n) {
        side.keratoReadings.push_back(KeratoOf(cells, n));
        side.refReadings.push_back(CellOf(cells.ref, n));
    }
    return side;
}

struct Item {
    const char* suffix;
    const char* name;
    const char* unit;
};

constexpr Item kItems[] = {
    {"010", "KRT_R_R1", "mm"},     {"020", "KRT_R_D1", "D"},      {"030", "KRT_R_A1", "deg"},
    {"040", "KRT_R_R2", "mm"},     {"050", "KRT_R_D2", "D"},      {"060", "KRT_R_A2", "deg"},
    {"070", "KRT_R_CYL", "D"},     {"080", "KRT_R_AXIS", "deg"},  {"090", "KRT_L_R1", "mm"},
    {"100", "KRT_L_D1", "D"},      {"110", "KRT_L_A1", "deg"},    {"120", "KRT_L_R2", "mm"},
    {"130", "KRT_L_D2", "D"},      {"140", "KRT_L_A2", "deg"},    {"150", "KRT_L_CYL", "D"},
    {"160", "KRT_L_AXIS", "deg"},  {"170", "REF_R_SPH", "D"},     {"180", "REF_R_CYL", "D"},
    {"190", "REF_R_AXIS", "deg"},  {"200", "REF_R_SE", "D"},      {"210", "REF_L_SPH", "D"},
    {"220", "REF_L_CYL", "D"},     {"230", "REF_L_AXIS", "deg"},  {"240", "REF_L_SE", "D"},
    {"250", "PD", "mm"}};

// The 25 median values in item order.
std::vector<std::string> Medians(const Examination& x)
{
    std::vector<std::string> v;
    for (const EyeCells& cells : x.eyes) {
        const Kerato k = KeratoOf(cells, 0);
        for (const std::string* s : {&k.r1Radius, &k.r1Power, &k.r1Axis, &k.r2Radius, &k.r2Power, &k.r2Axis,
                                     &k.cylPower, &k.cylAxis})
            v.push_back(*s);
    }
    for (const EyeCells& cells : x.eyes) {
        const Refraction r = CellOf(cells.ref, 0);
        for (const std::string* s : {&r.sphere, &r.cylinder, &r.axis})
            v.push_back(*s);
        v.push_back(CellOf(cells.se, 0));
    }
    v.push_back(x.pd);
    return v;
}

void WriteExamination(ParseRun& run, const Examination& x)
{
    if (x.head.model != "KR-1" && x.head.model.substr(0, 6) != "KR-800") {
        run.WriteErrorLine("検査機器不明。kiki=" + x.head.model);
        return;
    }
    if (x.type != "REF" && x.type != "KM") {
        run.WriteErrorLine("検査種別タグエラー。Type=" + x.type);
        return;
    }
    EyeChart chart;
    chart.date = x.head.date;
    chart.right = ChartSide(x.eyes[0]);
    chart.left = ChartSide(x.eyes[1]);
    chart.pd = x.pd;
    chart.vd = x.vd;
    if (const auto side = WriteEyeSideFile(run, chart))
        run.line.GazouFile = side->string();
    run.line.KensaYmd = RemoveAll(x.head.date, "-");
    run.line.KensaHm = x.head.time;
    run.line.KentaiNo = x.sample;
    EyePatient(run, x.head.patientId ? &*x.head.patientId : nullptr);
    const std::vector<std::string> values = Medians(x);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string value = FullWidthSigns(Trim(values[i]));
        if (Trim(values[i]).empty())
            continue;
        chemistry::WriteComputed(run, run.Code() + kItems[i].suffix, kItems[i].name, value, kItems[i].unit);
    }
}

// The detail lines of this importer: the frame's, the side file's and one per item line; its result
// file is closed without a line.
std::string ItemLineText(const std::string&) { return "出力データWrite:"; }
constexpr EyeDetail kKr1Detail{"Start:", "受信データ保存(xml):", "受信データopen:", "受信データclose:", {}, {},
                               "出力データopen:", "出力データopen(ato):", {}, {}, &ItemLineText, {}, true};

} // namespace

void KR1_LANEdit(ParseRun& run)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    ImportEyeFiles(
        run,
        [&](std::string&& bytes) {
            const Examination x = Read(bytes); // a file that is not the device's starts no result file
            StartEyeFile(run);
            WriteExamination(run, x);
            return true;
        },
        kKr1Detail);
}

} // namespace qz::parsers::eye
