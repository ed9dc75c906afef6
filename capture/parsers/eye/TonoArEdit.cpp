// Two small XML imports, their files searched line by line for their tags: the CT-800A tonometer
// (pressures per eye, average and three readings) and the AR-330 autorefractometer (median
// refraction, VD and PD). Each file starts with nothing of the one before.
#include "capture/common/ResultRecord.h"
#include "capture/common/SafeName.h"
#include "capture/common/ValueFlags.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/JoiaTonoLines.h"
#include "capture/parsers/eye/TagLines.h"
#include "base/foundation/Text.h"

#include <array>
#include <map>

namespace qz::parsers::eye {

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

void WriteTono(ParseRun& run, const JoiaTonometry& t)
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

// The autorefractometer's file searched line by line for its tags, each line in the device's
// order. Only the median (list 0) of the AR section reaches the result; lines inside a trial or
// contact lens section give no measurement and no PD.
Ar ReadAr(const std::string& bytes)
{
    Ar a;
    bool patient = false, ar = false, pd = false, lens = false;
    std::array<std::string, 4>* side = nullptr;
    std::optional<std::string> list; // the list number as written; none before the first list
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
        if (line.Has("<Patient>"))
            patient = true;
        if (auto v = line.Element("No."))
            a.sample = *v;
        if (patient) {
            if (auto v = line.Element("ID"); v && !v->empty()) {
                a.patient = *v;
                patient = false;
            }
        }
        if (line.Has("</Patient>"))
            patient = false;
        if (auto v = line.Element("ModelName"))
            a.model = *v;
        if (auto v = line.Element("Date"))
            a.date = RemoveAll(RemoveAll(*v, "-"), "/");
        if (auto v = line.Element("Time"))
            a.time = RemoveAll(*v, ":");
        if (auto v = line.Element("VD"))
            a.vd = qz::Trim(RemoveAll(*v, "m"));
        if (line.Has("<R>"))
            side = &a.right;
        else if (line.Has("<L>"))
            side = &a.left;
        if (line.Has("<AR>"))
            ar = true;
        if (line.Has("</AR>"))
            ar = false;
        if (line.Has("<PD>"))
            pd = true;
        if (line.Has("</PD>"))
            pd = false;
        bool lensLine = lens;
        if (ar) {
            if (auto no = line.Fixed("<ARList No = ", 3))
                list = *no;
            if (line.Has("<ARMedian>"))
                list = "0";
            if (line.Has("<TrialLens>") || line.Has("<ContactLens>"))
                lens = lensLine = true;
            if (line.Has("</TrialLens>") || line.Has("</ContactLens>"))
                lens = lensLine = false;
        }
        if (lensLine)
            return;
        if (ar && side) {
            static constexpr const char* kTags[] = {"Sphere", "Cylinder", "Axis", "SE"};
            for (std::size_t col = 0; col < 4; ++col) {
                const std::optional<std::string> v = line.Element(kTags[col]);
                if (!v)
                    continue;
                // A measurement whose list names no place (none yet, no number): not the device's file.
                const int entry = list ? ListNumber(*list) : -1;
                if (entry < 0)
                    throw NotTheFormat("リスト番号が読めない測定値: " + (list ? *list : std::string()));
                if (entry == 0)
                    (*side)[col] = *v;
            }
        }
        if (pd) {
            if (auto v = line.Element("FarPD"))
                a.farPd = *v;
            if (auto v = line.Element("NearPD"))
                a.nearPd = *v;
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
            const JoiaTonometry t = ReadJoiaTonometry(bytes, JoiaEntries::PassOver);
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
    run.NameClosingLinesAtEnd();
    // The closing lines name the patient and entry key of the last file that gave record lines (the
    // presets "0" when none did): a file of another model leaves them as they were.
    std::string lastId = "0", lastKey = "0";
    ImportEyeFiles(run, [&](std::string&& bytes) {
        any = true;
        const Ar a = ReadAr(bytes);
        run.Defaults();
        run.OpenResultFile();
        WriteAr(run, a);
        if (a.model.rfind("AR-", 0) == 0) {
            lastId = run.line.KanjyaId;
            lastKey = run.line.EntryKey;
        } else {
            run.line.KanjyaId = lastId;
            run.line.EntryKey = lastKey;
        }
        return true;
    });
    EndInIdModeTwo(run, any);
}

} // namespace qz::parsers::eye
