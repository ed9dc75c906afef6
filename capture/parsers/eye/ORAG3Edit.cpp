// ORA-G3 ocular response analyzer XML files (2890), searched line by line for their tags: the IOPg
// of each eye, one result file per file, handed over at once.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/TagLines.h"
#include "base/foundation/Text.h"

#include <optional>

namespace qz::parsers::eye {

namespace {

// "h:m:s" as "HHMMSS"; empty with fewer than three parts.
std::string ClockHms(const std::string& text)
{
    const std::vector<std::string> parts = qz::Split(qz::Trim(text), ':');
    if (parts.size() < 3)
        return {};
    return Mask0(qz::Trim(parts[0]), 2) + Mask0(qz::Trim(parts[1]), 2) + Mask0(qz::Trim(parts[2]), 2);
}

} // namespace

void ORAG3Edit(ParseRun& run)
{
    bool any = false;
    ImportEyeFiles(run, [&](std::string&& bytes) {
        any = true;
        // Each file names its own patient, date, time and eyes; its lines are searched for the
        // device's tags, a later value replacing an earlier one.
        std::optional<std::string> patient, date, time;
        std::string od, os;
        enum class Side { None, Right, Left } side = Side::None;
        ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
            if (auto v = line.Element("ExamDate"))
                date = *v;
            if (auto v = line.Element("ExamTime"))
                time = *v;
            if (auto v = line.Element("PatientID"))
                patient = *v;
            if (line.Has("<OD>"))
                side = Side::Right;
            else if (line.Has("</OD>"))
                side = Side::None;
            else if (line.Has("<OS>"))
                side = Side::Left;
            else if (line.Has("</OS>"))
                side = Side::None;
            // A pressure outside either eye's section is no reading of either.
            if (side == Side::None)
                return;
            if (auto v = line.Element("IOPg"))
                (side == Side::Right ? od : os) = qz::Trim(*v);
        });
        // A date or time the device gave in another form is none to hand over empty: the file is
        // set aside with it.
        const std::string ymd = date ? DateMdy(*date) : std::string();
        const std::string hms = time ? ClockHms(*time) : std::string();
        if (date && !MdyIsDate(*date))
            throw NotTheFormat("ExamDate が月/日/年ではありません(" + *date + ")");
        if (time && hms.empty())
            throw NotTheFormat("ExamTime が時:分:秒ではありません(" + *time + ")");
        run.Defaults();
        run.line.KensaYmd = ymd;
        run.line.KensaHm = hms;
        run.line.Kaisya = "HVE";
        run.OpenResultFile();
        EyePatient(run, patient ? &*patient : nullptr);
        const struct {
            const char* item;
            const char* name;
            const std::string& iopg;
        } eyes[] = {{"010", "RT", od}, {"020", "LT", os}};
        for (const auto& eye : eyes) {
            if (eye.iopg.empty())
                continue;
            run.line.KensaCd = run.Code() + eye.item;
            run.line.KensaName = eye.name;
            run.line.Tani = "mmHg";
            run.line.KensaDt = FullWidthSigns(eye.iopg + "///" + eye.iopg);
            run.WriteItem();
        }
        return true;
    });
    EndInIdModeTwo(run, any);
}

} // namespace qz::parsers::eye
