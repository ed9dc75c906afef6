// Tomey RT-7000 ref-topographer CSV files (2720). Sections start at "[FM_IF]" lines (REF, KERATO,
// TOPO, TSAS, DIA); readings carry a data number ("*" the representative one, 1.. the single
// readings, "A" none). One CSV gives the keratometry and refraction items with their chart, the
// DIA items and the lines of its images (under 2725).
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/TomeyImport.h"
#include "base/foundation/Text.h"

#include <map>
#include <optional>

namespace qz::parsers::eye {

namespace {

constexpr std::string_view kHeader[] = {"[PT_ID]", "[ST_DT]", "[ST_TM]", "[MC_NM]", "[FM_IF]"};
constexpr std::string_view kRef[] = {"[VD]", "[POWER_R]", "[POWER_L]", "[PD]", "[FILES_N]", "[FILE]"};
constexpr std::string_view kKerato[] = {"[INF_R]", "[K1_R]", "[K2_R]", "[CYL_R]", "[INF_L]",
                                        "[K1_L]",  "[K2_L]", "[CYL_L]", "[FILES_N]", "[FILE]"};
constexpr std::string_view kImages[] = {"[FILES_N]", "[FILE]"};
constexpr std::string_view kDia[] = {"[PPL_R]", "[PPL_L]", "[CRN_R]", "[CRN_L]", "[FILES_N]", "[FILE]"};

enum class Flag { None, KeratoRef, Dia };

struct Section {
    std::span<const std::string_view> keys;
    Flag flag;
};

Section SectionOf(const std::string& kind)
{
    if (kind == "REF")
        return {kRef, Flag::KeratoRef};
    if (kind == "KERATO")
        return {kKerato, Flag::KeratoRef};
    if (kind == "TOPO" || kind == "TSAS")
        return {kImages, Flag::None};
    if (kind == "DIA")
        return {kDia, Flag::Dia};
    return {kRef, Flag::None};
}

// The device keeps readings 0 to 100; a data number beyond them is no reading of the device.
constexpr int kLastSlot = 100;

// The reading a data number selects: "*" the representative reading 0, a number that reading;
// nullopt for "A" (no reading) and for anything else, which `rejected` reports. A number outside
// 0 to 100 selects kLastSlot + 1, which the caller refuses.
std::optional<int> DataSlot(const std::string& number, bool& rejected)
{
    rejected = false;
    if (number == "*")
        return 0;
    if (number == "A")
        return std::nullopt;
    if (IsNumber(number)) {
        // Readings are numbered whole: "1.5" names none of them either.
        const double n = qz::Val(number);
        return n >= 0 && n <= kLastSlot && n == static_cast<int>(n) ? static_cast<int>(n) : kLastSlot + 1;
    }
    rejected = true;
    return std::nullopt;
}

bool OutsideTables(const std::optional<int>& slot) { return slot && *slot > kLastSlot; }

struct EyeReadings {
    std::map<int, Kerato> kerato;
    std::map<int, Refraction> ref;
    std::optional<int> keratoSlot; // the data number of the KERATO lines that follow
};

void Store(std::string& slot, const BracketLine& l, std::size_t n)
{
    if (l.Has(n))
        slot = qz::Trim(l.Element(n));
}

struct Exam {
    EyeReadings right, left;
    std::string vd, pd, pplR, pplL, crnR, crnL, model, chartDate;
    bool keratoRef = false, dia = false, fileLine = false;
    std::vector<Attachment> files;
    std::string fault; // why the CSV is not the device's: it is set aside unread
};

void ReadSectionLine(ParseRun& run, Exam& x, const BracketLine& l, std::string_view key)
{
    const bool right = key.ends_with("_R]");
    EyeReadings& eye = right ? x.right : x.left;
    if (key == "[VD]")
        Store(x.vd, l, 1);
    else if (key == "[PD]")
        Store(x.pd, l, 1);
    else if (key == "[PPL_R]")
        Store(x.pplR, l, 1);
    else if (key == "[PPL_L]")
        Store(x.pplL, l, 1);
    else if (key == "[CRN_R]")
        Store(x.crnR, l, 1);
    else if (key == "[CRN_L]")
        Store(x.crnL, l, 1);
    else if (key == "[FILE]") {
        x.fileLine = true;
        // A file line names its file and its label; one without them is no line of the device.
        if (!l.Has(1) || !l.Has(2))
            x.fault = "[FILE] 要素不足";
        else
            x.files.push_back({l.Element(1), l.Element(2)});
    } else if (key == "[POWER_R]" || key == "[POWER_L]") {
        bool rejected = false;
        const std::optional<int> slot = DataSlot(qz::Trim(l.Element(1)), rejected);
        if (rejected)
            run.LogLine("REF:" + std::string(key) + " データ番号数字以外 -- ");
        if (OutsideTables(slot))
            x.fault = std::string(key) + " データ番号範囲外 " + l.Element(1);
        if (!slot || x.fault.size())
            return;
        Refraction& r = eye.ref[*slot];
        Store(r.sphere, l, 2);
        Store(r.cylinder, l, 3);
        Store(r.axis, l, 4);
    } else if (key == "[INF_R]" || key == "[INF_L]") {
        if (!l.Has(1))
            return;
        bool rejected = false;
        eye.keratoSlot = DataSlot(qz::Trim(l.Element(1)), rejected);
        if (rejected)
            run.LogLine("KERATO:" + std::string(key) + " データ番号数字以外 -- ");
    } else if (OutsideTables(eye.keratoSlot)) {
        x.fault = std::string(key) + " データ番号範囲外";
    } else if (eye.keratoSlot) {
        Kerato& k = eye.kerato[*eye.keratoSlot];
        if (key.starts_with("[K1_")) {
            Store(k.r1Radius, l, 1);
            Store(k.r1Power, l, 2);
            Store(k.r1Axis, l, 3);
        } else if (key.starts_with("[K2_")) {
            Store(k.r2Radius, l, 1);
            Store(k.r2Power, l, 2);
            Store(k.r2Axis, l, 3);
        } else if (key.starts_with("[CYL_")) {
            Store(k.cylPower, l, 1);
            Store(k.cylAxis, l, 2);
        }
    }
}

Exam ReadExam(ParseRun& run, const std::vector<BracketLine>& lines)
{
    Exam x;
    std::string kind; // no section yet
    for (const BracketLine& l : lines) {
        if (const std::optional<std::size_t> h = l.KeyIn(kHeader)) {
            const std::string_view key = kHeader[*h];
            // A header without its value, or a date that is no month/day/year, is no reading of
            // the device: nothing of the CSV is taken.
            if (const std::optional<std::string> fault = TomeyHeaderFault(key, l, false, {"[MC_NM]", "[FM_IF]"})) {
                x.fault = *fault;
                return x;
            }
            if (key == "[ST_DT]") {
                TomeyHeader(run, key, l, false);
                const std::string& d = run.line.KensaYmd;
                x.chartDate = d.size() == 8 ? d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) : "";
            } else if (TomeyHeader(run, key, l, false)) {
            } else if (key == "[MC_NM]") {
                x.model = qz::Trim(l.Element(1));
            } else {
                kind = qz::Trim(l.Element(1));
            }
            continue;
        }
        const Section section = SectionOf(kind);
        if (const std::optional<std::size_t> k = l.KeyIn(section.keys);
            k && section.keys[*k] == "[FILES_N]" && !IsNumber(qz::Trim(l.Element(1)))) {
            x.fault = "[FILES_N] 数値以外 " + l.Element(1);
            return x;
        }
        x.keratoRef = x.keratoRef || section.flag == Flag::KeratoRef;
        x.dia = x.dia || section.flag == Flag::Dia;
        if (const std::optional<std::size_t> k = l.KeyIn(section.keys))
            ReadSectionLine(run, x, l, section.keys[*k]);
        if (!x.fault.empty())
            return x;
    }
    return x;
}

template <typename T>
T SlotOf(const std::map<int, T>& table, int slot)
{
    const auto it = table.find(slot);
    return it == table.end() ? T{} : it->second;
}

EyeChartSide ChartSide(const EyeReadings& eye)
{
    EyeChartSide side;
    side.kerato = SlotOf(eye.kerato, 0);
    side.ref = SlotOf(eye.ref, 0);
    for (int slot = 1; slot <= 10; ++slot) {
        side.keratoReadings.push_back(SlotOf(eye.kerato, slot));
        side.refReadings.push_back(SlotOf(eye.ref, slot));
    }
    return side;
}

struct Item {
    std::string_view item, name, unit;
    std::string value;
};

// Into the result file opened last.
void WriteItems(ParseRun& run, const std::vector<Item>& items, const std::string& chart)
{
    for (const Item& i : items) {
        if (i.value.empty())
            continue;
        run.line.KensaCd = run.Code() + std::string(i.item);
        run.line.KensaName = i.name;
        run.line.Tani = i.unit;
        run.line.KensaDt = FullWidthSigns(i.value);
        run.line.GazouFile = chart;
        run.WriteItem();
    }
}

std::vector<Item> KeratoRefItems(const Exam& x)
{
    const Kerato r = SlotOf(x.right.kerato, 0), l = SlotOf(x.left.kerato, 0);
    const Refraction rr = SlotOf(x.right.ref, 0), lr = SlotOf(x.left.ref, 0);
    return {
        {"010", "KRT_R_R1", "mm", r.r1Radius},    {"020", "KRT_R_D1", "D", r.r1Power},
        {"030", "KRT_R_A1", "deg", r.r1Axis},     {"040", "KRT_R_R2", "mm", r.r2Radius},
        {"050", "KRT_R_D2", "D", r.r2Power},      {"060", "KRT_R_A2", "deg", r.r2Axis},
        {"070", "KRT_R_CYL", "D", r.cylPower},    {"080", "KRT_R_AXIS", "deg", r.cylAxis},
        {"090", "KRT_L_R1", "mm", l.r1Radius},    {"100", "KRT_L_D1", "D", l.r1Power},
        {"110", "KRT_L_A1", "deg", l.r1Axis},     {"120", "KRT_L_R2", "mm", l.r2Radius},
        {"130", "KRT_L_D2", "D", l.r2Power},      {"140", "KRT_L_A2", "deg", l.r2Axis},
        {"150", "KRT_L_CYL", "D", l.cylPower},    {"160", "KRT_L_AXIS", "deg", l.cylAxis},
        {"170", "REF_R_SPH", "D", rr.sphere},     {"180", "REF_R_CYL", "D", rr.cylinder},
        {"190", "REF_R_AXIS", "deg", rr.axis},    {"210", "REF_L_SPH", "D", lr.sphere},
        {"220", "REF_L_CYL", "D", lr.cylinder},   {"230", "REF_L_AXIS", "deg", lr.axis},
        {"250", "PD", "mm", x.pd},
    };
}

} // namespace

void RT7000Edit(ParseRun& run)
{
    ImportTomeyCsv(run, {}, [&](const std::vector<BracketLine>& lines, const std::filesystem::path& csv) {
        const Exam x = ReadExam(run, lines);
        if (!x.fault.empty())
            return CsvDone{x.fault};
        std::string chart;
        if (x.keratoRef) {
            if (x.model.rfind("RT-", 0) != 0) {
                // Written once: the CSV is then set aside with the files it lists left where they are.
                run.OpenResultFile();
                run.WriteErrorLine("検査機器不明。kiki=" + x.model);
                return CsvDone{"検査機器不明 kiki=" + x.model};
            }
            // The item file is named before its chart, which carries the later number.
            run.OpenResultFile();
            EyeChart c;
            c.date = x.chartDate;
            c.right = ChartSide(x.right);
            c.left = ChartSide(x.left);
            c.pd = x.pd;
            c.vd = x.vd;
            if (const std::optional<std::filesystem::path> side = WriteEyeSideFile(run, c))
                chart = side->string();
            WriteItems(run, KeratoRefItems(x), chart);
        }
        if (x.dia) {
            run.OpenResultFile();
            WriteItems(run,
                       {{"320", "PPL_R", "mm", x.pplR},
                        {"330", "PPL_L", "mm", x.pplL},
                        {"340", "CRN_R", "mm", x.crnR},
                        {"350", "CRN_L", "mm", x.crnL}},
                       chart);
        }
        if (x.fileLine) {
            run.OpenResultFile();
            // The unit the item lines left: "mm" once the item or DIA file was written.
            const std::string tani = x.keratoRef || x.dia ? "mm" : "";
            WriteAttachments(run, csv, x.files, {ImageCode(run.Code()), run.Name() + "(画像)", "1", tani});
        }
        return CsvDone{};
    });
}

} // namespace qz::parsers::eye
