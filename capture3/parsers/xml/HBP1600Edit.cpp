// OMRON spot-check monitor HBP-1600 over TCP (3140): one SendVitals message read with an XML parser.
// Blood pressure and pulse, temperature, SpO2 and its pulse, blood glucose by meal time and ketone;
// each reading takes the measure time, status and glucose division of its own block.
#include "capture/parsers/ValueRules.h"
#include "base/foundation/XmlTree.h"
#include "capture3/parsers/Capture3Parsers.h"

#include <pugixml.hpp>

#include <cstring>

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

struct VitalItem {
    const char* name;
    const char* code;
    const char* unit;
};
// Rows 1 to 17.
const VitalItem kItems[] = {
    {"最高血圧", "3140010", "mmHg"},     {"最低血圧", "3140020", "mmHg"},    {"脈拍", "3140030", "拍/分"},
    {"体温", "3140040", "degC"},         {"SpO2", "3140050", "%"},           {"SpO2脈拍", "3140060", "bpm"},
    {"血糖", "3140070", "mg/dL"},        {"朝食前血糖", "3140080", "mg/dL"}, {"朝食後血糖", "3140090", "mg/dL"},
    {"昼食前血糖", "3140100", "mg/dL"},  {"昼食後血糖", "3140110", "mg/dL"}, {"夕食前血糖", "3140120", "mg/dL"},
    {"夕食後血糖", "3140130", "mg/dL"},  {"就寝前血糖", "3140140", "mg/dL"}, {"食後2時間血糖", "3140150", "mg/dL"},
    {"夜間血糖", "3140160", "mg/dL"},    {"ケトン", "3140170", "mmol/L"},
};

// Glucose division "1".."10" -> row (1-based).
int GlucoseRow(const std::string& division)
{
    static const char* const kDivisions[] = {"8", "1", "2", "3", "4", "5", "6", "7", "9", "10"};
    for (std::size_t i = 0; i < std::size(kDivisions); ++i)
        if (division == kDivisions[i]) return static_cast<int>(7 + i);
    return 0;
}

std::string BpComment(const std::string& status)
{
    if (status == "1") return "体動";
    if (status == "2") return "不規則脈波";
    if (status == "3") return "体動かつ不規則脈波";
    if (status == "90") return "エラー";
    return {};
}

std::string HighLow(const std::string& status) { return status == "1" ? "H" : status == "2" ? "L" : ""; }

struct Reading {
    int row = 0; // 0: no item (a glucose division outside the table)
    std::string value, ymd, hm, flag, comment;
};

bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }
std::string Text(const pugi::xml_node& n) { return Trim(n.child_value()); }

// Blood pressure values of the types the monitor marks as not to be taken (2, 3, 5, 6, 7).
bool SkippedValueType(const pugi::xml_node& n)
{
    if (!Is(n, "Value") || !n.attribute("Type")) return false;
    const std::string t = Trim(n.attribute("Type").as_string());
    return t == "2" || t == "3" || t == "5" || t == "6" || t == "7";
}

// One vital block: its readings with the block's measure time and status.
void ReadBlock(const pugi::xml_node& block, std::vector<Reading>& out)
{
    std::string ymd, hm, status, division;
    std::vector<Reading> readings;
    WalkElements(block, [&](const pugi::xml_node& n) {
        if (SkippedValueType(n)) return false;
        auto add = [&](int row) { readings.push_back({row, Text(n), {}, {}, {}, {}}); };
        if (Is(n, "MeasureTime")) {
            const std::string when = Text(n);
            ymd = RemoveAll(Left(when, 10), "/");
            hm = RemoveAll(Right(when, 8), ":");
        } else if (Is(n, "Status")) {
            status = Text(n);
        } else if (Is(n, "Division")) {
            division = Text(n);
        } else if (Is(block, "NIBP") && Is(n, "SYS")) {
            add(1);
        } else if (Is(block, "NIBP") && Is(n, "DIA")) {
            add(2);
        } else if (Is(block, "NIBP") && Is(n, "PR")) {
            add(3);
        } else if (Is(block, "SpO2") && Is(n, "PR")) {
            add(6);
        } else if (Is(n, "Value") && !n.find_child([](const pugi::xml_node& c) { return c.type() == pugi::node_element; })) {
            if (Is(block, "SpO2")) add(5);
            else if (Is(block, "Temp")) add(4);
            else if (Is(block, "BloodGlucose")) add(7);
            else if (Is(block, "Ketone")) add(17);
        } else {
            return true;
        }
        return false;
    });
    for (Reading& r : readings) {
        r.ymd = ymd;
        r.hm = hm;
        if (Is(block, "NIBP")) {
            r.comment = BpComment(status);
        } else if (Is(block, "BloodGlucose")) {
            r.row = GlucoseRow(division);
            r.flag = HighLow(status);
        } else if (Is(block, "Ketone")) {
            r.flag = HighLow(status);
        }
        out.push_back(std::move(r));
    }
}

} // namespace

void HBP1600Edit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    pugi::xml_document doc;
    if (const std::string error = LoadXmlText(doc, text, pugi::parse_default | pugi::parse_fragment); !error.empty()) {
        // A message that is not whole gives no reading, not even those before the fault (a value
        // cut short among them): it is refused, kept as it came with an error file of its own.
        run.Refused("XML不正: " + error);
        return;
    }
    std::string patient;
    std::vector<Reading> readings;
    WalkElements(doc, [&](const pugi::xml_node& n) {
        if (Is(n, "Patient") && n.attribute("ID"))
            patient = Trim(n.attribute("ID").as_string());
        if (!(Is(n, "NIBP") || Is(n, "SpO2") || Is(n, "Temp") || Is(n, "BloodGlucose") || Is(n, "Ketone")))
            return true;
        ReadBlock(n, readings);
        return false;
    });
    if (readings.empty()) {
        run.LogLine("検査データなし -- ");
        return;
    }
    run.OpenResultFile();
    for (const Reading& r : readings) {
        if (r.value.empty())
            continue;
        run.SetPatientId(patient);
        const VitalItem* item = r.row ? &kItems[r.row - 1] : nullptr;
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.KensaCd = item ? item->code : "";
        run.line.KensaName = item ? item->name : "";
        run.line.Tani = item ? item->unit : "";
        run.line.IjyoFlg = r.flag;
        run.line.Comment = r.comment;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(r.value));
        run.WriteItem();
    }
    // Readings that all came without a value leave their empty file in the work folder.
    run.HandOver(EmptyFile::KeepInWork);
}

} // namespace qz::capture3
