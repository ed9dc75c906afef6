// Auto kerato-refractometers KR-1 (1820) and KR-800 (1990) over the LAN: one JOIA XML file per
// examination in the link folder. Each file gives up to 25 median items and the eye chart of the
// medians and the first ten readings of both eyes.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/EyeXml.h"
#include "capture/parsers/eye/JoiaHeader.h"

#include <array>
#include <map>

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
    JoiaHeader head;
    std::string vd, pd;
    EyeCells eyes[2]; // right, left
};

Examination Read(const EyeXml& xml)
{
    Examination x;
    int eye = -1, index = -1, block = -1, blockDepth = 0;
    xml.Walk([&](const EyeXml::Element& e) {
        if (block >= 0 && e.depth <= blockDepth)
            block = -1; // left the keratometry block
        if (x.head.Take(e))
            return;
        const std::string_view name = e.name;
        const bool ref = name.substr(0, 6) == "nsREF:";
        const bool km = name.substr(0, 5) == "nsKM:";
        if ((ref || km) && (e.local == "R" || e.local == "L")) {
            eye = e.local == "R" ? 0 : 1;
        } else if ((ref || km) && e.local == "List") {
            index = JoiaListNumber(e.Attr("No"));
        } else if ((ref || km) && e.local == "Median") {
            index = 0;
        } else if (name == "nsREF:VD") {
            x.vd = e.text;
        } else if (name == "nsREF:Distance") {
            x.pd = e.text;
        } else if (km && (e.local == "R1" || e.local == "R2" || e.local == "Cylinder" || e.local == "Average")) {
            block = e.local == "R1" ? 0 : e.local == "R2" ? 1 : e.local == "Cylinder" ? 2 : 3;
            blockDepth = e.depth;
        } else if (eye >= 0 && index >= 0 && index <= 100) {
            EyeCells& cells = x.eyes[eye];
            if (ref && e.local == "Sphere")
                cells.ref[index].sphere = e.text;
            else if (ref && e.local == "Cylinder")
                cells.ref[index].cylinder = e.text;
            else if (ref && e.local == "Axis")
                cells.ref[index].axis = e.text;
            else if (ref && e.local == "SE")
                cells.se[index] = e.text;
            else if (km && block >= 0 && block <= 2 && e.local == "Radius")
                cells.km[index][block].radius = e.text;
            else if (km && block >= 0 && block <= 2 && e.local == "Power")
                cells.km[index][block].power = e.text;
            else if (km && block >= 0 && block <= 2 && e.local == "Axis")
                cells.km[index][block].axis = e.text;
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
    const JoiaHeader& h = x.head;
    if (h.model != "KR-1" && h.model.substr(0, 6) != "KR-800") {
        run.WriteErrorLine("検査機器不明。kiki=" + h.model);
        return;
    }
    const std::string type = RemoveAll(h.type, "\"");
    if (type != "REF" && type != "KM") {
        run.WriteErrorLine("検査種別タグエラー。Type=" + type);
        return;
    }
    EyeChart chart;
    chart.date = h.date;
    chart.right = ChartSide(x.eyes[0]);
    chart.left = ChartSide(x.eyes[1]);
    chart.pd = x.pd;
    chart.vd = x.vd;
    if (const auto side = WriteEyeSideFile(run, chart))
        run.line.GazouFile = side->string();
    run.line.KensaYmd = RemoveAll(h.date, "-");
    run.line.KensaHm = RemoveAll(h.time, ":");
    run.line.KentaiNo = h.sampleNo;
    EyePatient(run, h.hasPatientId ? &h.patientId : nullptr);
    const std::vector<std::string> values = Medians(x);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string value = FullWidthSigns(Trim(values[i]));
        if (Trim(values[i]).empty())
            continue;
        chemistry::WriteComputed(run, run.Code() + kItems[i].suffix, kItems[i].name, value, kItems[i].unit);
    }
}

} // namespace

void KR1_LANEdit(ParseRun& run)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    EachEyeXml(run, [&](const EyeXml& xml) { WriteExamination(run, Read(xml)); }, kXmlDetail);
}

} // namespace qz::parsers::eye
