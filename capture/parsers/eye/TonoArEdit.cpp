// Two small XML imports: the CT-800A tonometer (pressures per eye, average and three readings),
// whose files are searched line by line for their tags, and the AR-330 autorefractometer (median
// refraction, VD and PD), whose elements are read by name in document order. Each file starts
// with nothing of the one before.
#include "capture/common/ResultRecord.h"
#include "capture/common/SafeName.h"
#include "capture/common/ValueFlags.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"

#include <array>
#include <map>

namespace qz::parsers::eye {

using Element = EyeXml::Element;

void IopFlag(ParseRun& run, const std::string& value)
{
    capture::ResultRecord record;
    record.ijyoFlg = run.line.IjyoFlg;
    record.kijyunFrom = run.line.KijyunFrom;
    record.kijyunTo = run.line.KijyunTo;
    capture::IopFlagSet(record, value);
    run.line.IjyoFlg = record.ijyoFlg;
    run.line.KijyunFrom = record.kijyunFrom;
    run.line.KijyunTo = record.kijyunTo;
}

std::optional<std::string> Pressures(const std::map<int, std::string>& table)
{
    std::string joined;
    bool any = false;
    for (int n = 0; n <= 3; ++n) {
        auto it = table.find(n);
        const std::string v = it == table.end() ? std::string() : qz::Trim(it->second);
        any = any || !v.empty();
        joined += (n ? "/" : "") + v;
    }
    if (!any)
        return std::nullopt;
    return joined;
}

void WritePressures(ParseRun& run, const std::map<int, std::string>& right, const std::map<int, std::string>& left,
                    bool needAverage)
{
    const struct {
        const char* code;
        const char* name;
        const std::map<int, std::string>& table;
    } eyes[] = {{"010", "RT", right}, {"020", "LT", left}};
    for (const auto& eye : eyes) {
        const auto average = eye.table.find(0);
        const std::string avg = average == eye.table.end() ? std::string() : qz::Trim(average->second);
        const std::optional<std::string> value = Pressures(eye.table);
        if (!value || (needAverage && avg.empty()))
            continue;
        run.line.KensaCd = run.Code() + eye.code;
        run.line.KensaName = eye.name;
        run.line.Tani = "mmHg";
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        run.line.KensaDt = FullWidthSigns(*value);
        IopFlag(run, avg);
        run.WriteItem();
    }
    const std::string& hm = run.line.KensaHm;
    run.line.KensaCd = run.Code() + "040";
    run.line.KensaName = "コメント";
    run.line.Tani.clear();
    run.line.IjyoFlg.clear();
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.line.KensaDt = FullWidthSigns(hm.substr(0, std::min<std::size_t>(2, hm.size())) + ":" +
                                      (hm.size() > 2 ? hm.substr(2, 2) : ""));
    run.WriteItem();
}

namespace {

// Each file one result file, started from the run's defaults.
template <typename Write>
void ImportXml(ParseRun& run, Write write, const EyeDetail& detail = kNoDetail)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    ImportEyeXml(
        run,
        [&](const EyeXml& xml) {
            run.Defaults();
            run.OpenResultFile();
            write(xml);
            return true;
        },
        detail);
}

struct Tono {
    std::string sample, model, date, time, type;
    std::optional<std::string> patient;
    std::map<int, std::string> right, left;
};

// The text between `open` and the next `close` on the line; a closing tag missing from the line of
// its opening one makes the file another format.
std::string Between(std::string_view line, std::size_t from, std::string_view close)
{
    const std::size_t end = line.find(close, from);
    if (end == std::string_view::npos)
        throw NotTheFormat("閉じタグがありません: " + std::string(close));
    return std::string(line.substr(from, end - from));
}

// The tonometer's file is read as lines of text and searched for its tags, each line in the
// device's order; a later line overwrites what an earlier one set.
Tono ReadTono(const std::string& bytes)
{
    const CheckedText decoded = DecodeXml(bytes, XmlUndeclared::Cp932);
    if (!decoded.ok())
        throw NotTheFormat(decoded.error);
    Tono t;
    bool patient = false;
    enum class Eye { None, Right, Left } eye = Eye::None;
    int entry = -1;
    const auto after = [](std::string_view line, std::string_view tag) -> std::optional<std::size_t> {
        const std::size_t at = line.find(tag);
        if (at == std::string_view::npos)
            return std::nullopt;
        return at + tag.size();
    };
    const auto element = [&](std::string_view line, std::string_view name) -> std::optional<std::string> {
        const std::string open = "<" + std::string(name) + ">";
        const std::optional<std::size_t> from = after(line, open);
        if (!from)
            return std::nullopt;
        return Between(line, *from, "</" + std::string(name) + ">");
    };
    const auto threeAfter = [](std::string_view line, std::size_t from) {
        return RemoveAll(std::string(line.substr(from, 3)), "\"");
    };
    ForEachLine(decoded.text, [&](std::string_view line) {
        if (auto v = element(line, "nsCommon:No."))
            t.sample = *v;
        if (line.find("<nsCommon:Patient>") != std::string_view::npos)
            patient = true;
        if (patient) {
            if (auto v = element(line, "nsCommon:ID")) {
                t.patient = *v;
                patient = false;
            }
        }
        if (auto from = after(line, "<nsTM:Measure type="))
            t.type = threeAfter(line, *from);
        if (auto v = element(line, "nsCommon:ModelName"))
            t.model = *v;
        if (auto v = element(line, "nsCommon:Date"))
            t.date = RemoveAll(RemoveAll(*v, "-"), "/");
        if (auto v = element(line, "nsCommon:Time"))
            t.time = RemoveAll(*v, ":");
        if (line.find("<nsTM:R>") != std::string_view::npos)
            eye = Eye::Right;
        else if (line.find("</nsTM:R>") != std::string_view::npos)
            eye = Eye::None;
        else if (line.find("<nsTM:L>") != std::string_view::npos)
            eye = Eye::Left;
        else if (line.find("</nsTM:L>") != std::string_view::npos)
            eye = Eye::None;
        if (auto from = after(line, "<nsTM:List No="))
            entry = ListNumber(threeAfter(line, *from));
        if (line.find("<nsTM:Average>") != std::string_view::npos)
            entry = 0;
        if (auto from = after(line, "<nsTM:IOP_mmHg unit=")) {
            // The value stands past the quoted unit and its ">".
            const std::string value = Between(line, std::min(line.size(), *from + 7), "</nsTM:IOP_mmHg>");
            // Readings past the tenth, and one before any list or average, have no place.
            if (eye != Eye::None && entry >= 0 && entry <= 10)
                (eye == Eye::Right ? t.right : t.left)[entry] = value;
        }
    });
    return t;
}

void WriteTono(ParseRun& run, const Tono& t)
{
    if (t.model != "CT-800A" && t.model != "CT-800") {
        run.WriteErrorLine("検査機器不明。kiki=" + t.model);
        return;
    }
    if (t.type != "TM") {
        run.WriteErrorLine("検査種別タグエラー。Type=" + t.type);
        return;
    }
    EyePatient(run, t.patient ? &*t.patient : nullptr);
    run.line.KentaiNo = t.sample;
    run.line.KensaYmd = t.date;
    run.line.KensaHm = t.time;
    WritePressures(run, t.right, t.left, false);
}

struct Ar {
    std::string sample, model, date, time, vd, farPd, nearPd;
    std::optional<std::string> patient;
    std::array<std::string, 4> right, left; // sphere, cylinder, axis, SE of the median
};

Ar ReadAr(const EyeXml& xml)
{
    Ar a;
    bool patient = false;
    std::array<std::string, 4>* side = nullptr;
    xml.Walk([&](const Element& e) {
        const std::string_view n = e.name;
        if (n == "Patient")
            patient = true;
        else if (n == "No.")
            a.sample = e.text;
        else if (n == "ID" && patient && e.Enclosing({"Patient"}) == 0 && !e.text.empty()) {
            a.patient = e.text;
            patient = false;
        } else if (n == "ModelName")
            a.model = e.text;
        else if (n == "Date")
            a.date = RemoveAll(RemoveAll(e.text, "-"), "/");
        else if (n == "Time")
            a.time = RemoveAll(e.text, ":");
        else if (n == "VD")
            a.vd = qz::Trim(RemoveAll(e.text, "m"));
        else if (n == "R")
            side = &a.right;
        else if (n == "L")
            side = &a.left;
        else if (n == "FarPD" && e.Enclosing({"PD"}) == 0)
            a.farPd = e.text;
        else if (n == "NearPD" && e.Enclosing({"PD"}) == 0)
            a.nearPd = e.text;
        else if (n == "Sphere" || n == "Cylinder" || n == "Axis" || n == "SE") {
            // Only the median of the AR section; trial and contact lenses are never read.
            if (!side || e.Enclosing({"AR"}) < 0 || e.Enclosing({"TrialLens", "ContactLens"}) >= 0)
                return;
            if (EntryOf(e, {"ARList", "ARMedian"}) != 0)
                return;
            const std::size_t col = n == "Sphere" ? 0 : n == "Cylinder" ? 1 : n == "Axis" ? 2 : 3;
            (*side)[col] = e.text;
        }
    });
    return a;
}

void WriteAr(ParseRun& run, const Ar& a)
{
    if (a.model.rfind("AR-", 0) != 0) {
        run.WriteErrorLine("検査機器不明。kiki=" + a.model);
        return;
    }
    EyePatient(run, a.patient ? &*a.patient : nullptr);
    run.line.KentaiNo = capture::ZeroPad(a.sample, 6);
    run.line.KensaYmd = a.date;
    run.line.KensaHm = a.time;
    run.line.Kaisya = "HVE";
    // The slot's OneEar chooses the set: "0" naked eye, anything else corrected.
    const bool naked = run.Ctx().oneEar == "0";
    static constexpr const char* kNames[] = {"AR_R_SPH", "AR_R_CYL", "AR_R_AXIS", "AR_R_SE", "AR_L_SPH", "AR_L_CYL",
                                             "AR_L_AXIS", "AR_L_SE", "VD", "FarPD", "NearPD"};
    static constexpr const char* kUnits[] = {"D", "D", "deg", "D", "D", "D", "deg", "D", "mm", "mm", "mm"};
    const std::string values[] = {a.right[0], a.right[1], a.right[2], a.right[3], a.left[0], a.left[1],
                                  a.left[2],  a.left[3],  a.vd,       a.farPd,    a.nearPd};
    for (int row = 0; row < 11; ++row) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", (naked ? 10 : 120) + 10 * row);
        run.line.KensaCd = run.Code() + code;
        run.line.KensaName = std::string(kNames[row]) + (naked ? "(裸眼)" : "(矯正)");
        run.line.Tani = kUnits[row];
        run.line.KensaDt = FullWidthSigns(values[row]);
        run.WriteItem();
    }
}

} // namespace

void CT800AEdit(ParseRun& run)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    ImportEyeFiles(
        run,
        [&](std::string&& bytes) {
            const Tono t = ReadTono(bytes);
            run.Defaults();
            run.OpenResultFile();
            WriteTono(run, t);
            return true;
        },
        kFileDetail);
}

void AR330Edit(ParseRun& run)
{
    bool any = false;
    ImportXml(run, [&](const EyeXml& xml) {
        any = true;
        WriteAr(run, ReadAr(xml));
    });
    EndInIdModeTwo(run, any);
}

} // namespace qz::parsers::eye
