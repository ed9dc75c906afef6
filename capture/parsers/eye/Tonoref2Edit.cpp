// Tonoref II (0890): one transmission, cut at STX and ETB into fields that name their kind by their
// first letters. Refraction and keratometry go into the eye chart, the pressures of both eyes and
// the time of the measurement into three result lines.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/MachineReport.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"

#include <array>
#include <optional>
#include <vector>

namespace qz::parsers::eye {

namespace {

using bone::ShortNumber;

struct Radius {
    std::string r1, r2, axis;
};
struct Power {
    std::string p1, p2, axis, cyl;
};

// The lines of one kind: the first is the representative, the others readings 1, 2, ...
template <typename T>
struct Counted {
    std::vector<T> lines;
    T At(std::size_t n) const { return n < lines.size() ? lines[n] : T{}; }
    std::size_t Readings() const { return lines.empty() ? 0 : lines.size() - 1; }
};

struct EyeValues {
    Counted<Refraction> ref;
    Counted<Radius> radius;
    Counted<Power> power;
    std::array<std::string, 4> tono; // readings 1 to 3, average
};

struct Transmission {
    std::optional<std::string> id;
    std::string date, hour, minute, vd, pd;
    bool hasDate = false;
    EyeValues eyes[2]; // right, left
};

std::string Cut(const Columns& c, std::size_t col, std::size_t width) { return Trim(c.Mid(col, width)); }
std::string Num(const Columns& c, std::size_t col, std::size_t width) { return ShortNumber(Cut(c, col, width)); }

Transmission Read(const std::string& record)
{
    Transmission t;
    enum class Section { None, Kerato, Tono } section = Section::None;
    std::string text = record;
    for (char& ch : text)
        if (ch == '\x02' || ch == '\x17')
            ch = ',';
    for (const std::string& field : Split(text, ',')) {
        const Columns c(field);
        const std::string head = c.Mid(1, 2);
        const std::string mark = c.Mid(2, 3);
        if (head == "NO" || head == "IP") {
            t.id = Trim(RemoveAll(field, head));
        } else if (head == "DA") {
            t.hasDate = true;
            t.date = Cut(c, 3, 10);
            t.hour = Cut(c, 14, 2);
            t.minute = Cut(c, 17, 2);
        } else if (head == "VD") {
            t.vd = Cut(c, 3, 5);
        } else if (head == "PD") {
            t.pd = Cut(c, 3, 2);
        } else if (head == "OL" || head == "OR") {
            t.eyes[head == "OR" ? 0 : 1].ref.lines.push_back({Num(c, 3, 6), Num(c, 9, 6), Num(c, 15, 3)});
        } else if (head == "EL" || head == "ER") {
            // An error line takes its place: a reading shows "Err", a representative nothing.
            auto& lines = t.eyes[head == "ER" ? 0 : 1].ref.lines;
            lines.push_back(lines.empty() ? Refraction{} : Refraction{"Err", "", ""});
        } else if (mark == "DKM") {
            section = Section::Kerato;
        } else if (mark == "DNT") {
            section = Section::Tono;
        } else if (head == " L" || head == " R") {
            EyeValues& eye = t.eyes[head == " R" ? 0 : 1];
            if (section == Section::Kerato) {
                eye.radius.lines.push_back({Num(c, 3, 5), Num(c, 8, 5), Num(c, 13, 3)});
            } else if (section == Section::Tono) {
                const std::vector<std::string> parts = Split(field, '/');
                for (std::size_t i = 0; i < 4 && i < parts.size(); ++i)
                    eye.tono[i] = ShortNumber(Trim(Right(parts[i], 4)));
            }
        } else if (head == "DL" || head == "DR") {
            t.eyes[head == "DR" ? 0 : 1].power.lines.push_back(
                {Num(c, 3, 5), Num(c, 8, 5), Num(c, 13, 3), Num(c, 21, 6)});
        }
    }
    return t;
}

Kerato KeratoOf(const Radius& r, const Power& p) { return {r.r1, p.p1, r.axis, r.r2, p.p2, "", p.cyl, p.axis}; }

EyeChartSide ChartSide(const EyeValues& eye)
{
    EyeChartSide side;
    side.kerato = KeratoOf(eye.radius.At(0), eye.power.At(0));
    side.ref = eye.ref.At(0);
    // Keratometry groups follow the radius readings; a power reading without its radius is left out.
    for (std::size_t n = 1; n <= std::max<std::size_t>(10, eye.radius.Readings()); ++n)
        side.keratoReadings.push_back(KeratoOf(eye.radius.At(n), eye.power.At(n)));
    for (std::size_t n = 1; n <= std::max<std::size_t>(10, eye.ref.Readings()); ++n)
        side.refReadings.push_back(eye.ref.At(n));
    return side;
}

} // namespace

void Tonoref2Edit(ParseRun& run)
{
    const std::string& rec = run.Record();
    run.RawSave(rec);
    run.Defaults();
    run.line.KensaYmd = "00000000";
    run.OpenResultFile();
    if (run.EndIfNoData(rec))
        return;
    if (rec.find("TONOREF") == std::string::npos) {
        run.WriteErrorLine("検査機器不明。");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const Transmission t = Read(rec);
    // The patient as the instrument names it, text IDs included; the command line's rule holds
    // with or without an ID in the record.
    EyePatient(run, t.id ? &*t.id : nullptr);
    if (t.hasDate) {
        run.line.KensaYmd = RemoveAll(t.date, ".");
        run.line.KensaHm = t.hour + t.minute + "00";
    }
    EyeChart chart;
    chart.date = t.date;
    chart.right = ChartSide(t.eyes[0]);
    chart.left = ChartSide(t.eyes[1]);
    chart.pd = t.pd;
    chart.vd = t.vd;
    chart.firstNumber = 1;
    chart.moreGroups = true;
    // The refraction and keratometry live only in the chart: without it the pressures do not go
    // over alone; the record is kept raw, as the other side-file parsers keep theirs.
    const auto side = WriteEyeSideFile(run, chart, "T");
    if (!side) {
        run.KeepRaw(rec);
        run.KeepUnfinished();
        return;
    }
    run.line.GazouFile = side->string();
    const char* codes[] = {"0890010", "0890020"};
    const char* names[] = {"RT", "LT"};
    for (std::size_t e = 0; e < 2; ++e) {
        const auto& p = t.eyes[e].tono;
        run.line.KensaCd = codes[e];
        run.line.KensaName = names[e];
        run.line.Tani = "mmHg";
        run.line.KensaDt = FullWidthSigns(p[3] + "/" + p[0] + "/" + p[1] + "/" + p[2]);
        run.line.Comment.clear();
        EyeIopFlag(run, p[3]);
        run.WriteItem();
    }
    chemistry::WriteComputed(run, "0890040", "コメント", FullWidthSigns(t.hour + ":" + t.minute), "");
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::eye
