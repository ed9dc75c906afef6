/*
 * Turns the per-ear records of three tympanometer models into the text of a tympanogram side file,
 * plus one result line that refers to it. ReadTympanoEar cuts a record into header texts and
 * points, with column positions and model differences taken from TympanoModel. CurveLines and
 * MergeEars then join two ears by pressure, while OneEarLines lays out a single ear. TwoEars and
 * OneEar drive this for the entry points: save the raw input, open the result file, check, read,
 * write the side file, then the result line. The side file has to come first, because WriteSide
 * stores its path in the line that Carrier writes.
 */
#include "capture/parsers/hearing/Tympanogram.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace qz::parsers::hearing {

using spirometer::NumberText;
using spirometer::SideFile;

// The brace values follow the member order of TympanoModel, so a new member has to be added at the
// same place in all three models.
const TympanoModel kRS33{"RS-33", 17, 1, 20, 24, 38, true, false, false, 3, true, 501, true};
const TympanoModel kRS41{"RS-41", 17, 1, 20, 24, 38, false, true, false, 3, true, 501, false};
const TympanoModel kRSM1{"RS-M1", 27, 1, 30, 34, 68, false, true, true, 4, false, 1001, true};

namespace {

// RS-M1 with one ear holds the shorter point list on the serial link.
constexpr std::size_t kOneEarPoints = 501;

double Num(const std::string& s) { return qz::CStrtod(Trim(s).c_str(), nullptr); }
// The tympanometers' numbers read as decimal numbers with an exponent allowed ("1.5e3").
bool Numeric(std::string_view s) { return qz::IsNumeric(s, qz::NumberForm::WithExponent); }
std::string Single(double v) { return NumberText(static_cast<float>(v), 7); }
// The empty string is static because a reference is returned; a short record thus reads as empty
// fields instead of running past the vector.
const std::string& At(const std::vector<std::string>& f, std::size_t i)
{
    static const std::string empty;
    return i < f.size() ? f[i] : empty;
}

// A header value: a number in single precision, other text as sent (trimmed).
std::string HeaderNumber(const std::string& field)
{
    const std::string t = Trim(field);
    return Numeric(t) ? Single(Num(t)) : t;
}

} // namespace

// Header values come from fixed character columns and from comma fields 1 to 3, samples from the
// comma fields after them. Nothing is refused here: problems are left in `notNumber`, `skipped`
// and `overflow`, which ReadEar turns into a refusal, so another caller has to look at them too.
TympanoEar ReadTympanoEar(const std::string& record, const TympanoModel& model)
{
    TympanoEar ear;
    const Columns c(record);
    const std::vector<std::string> fields = Split(record, ',');
    const std::string sweep = c.Mid(model.sweepCol, 3);
    if (Numeric(sweep)) {
        ear.sweepKnown = true;
        // A code of "270" with offset 1 gives the figure 269; the end-point rules below compare
        // this figure, not the code.
        ear.sweepFigure = static_cast<int>(std::lround(Num(sweep))) - model.sweepOffset;
    } else {
        ear.notNumber = "掃引";
    }
    const std::string stepText = c.Mid(model.stepCol, 4);
    // "0150" gives 150 / 100 = 1.5 daPa. A step that is no number also counts as 1.5 and is not
    // reported in `notNumber`.
    const float step = Numeric(stepText) ? static_cast<float>(std::lround(Num(stepText))) / 100.0f : 1.5f;
    ear.earChar = c.At(model.earCol);
    ear.right = ear.earChar == "R";
    const std::string pvt = c.Mid(model.pvtCol, 4);
    // The ear-canal volume in mL, taken off every sample below. It keeps all its decimals, while
    // the PVT text may be rounded to two; without a numeric volume the samples stay as measured.
    float offset = 0;
    if (Numeric(pvt))
        offset = static_cast<float>(Num(pvt) / 1000);
    if (model.pvtAsSent)
        ear.pvt = pvt;
    else
        ear.pvt = Numeric(pvt) ? Single(RoundOff(Num(pvt) / 1000, 2)) : "0";
    const std::string sc = Trim(At(fields, 1));
    // S.C. that is no number leaves the text empty and does not refuse the record, unlike peak and
    // gradient.
    if (Numeric(sc))
        ear.sc = model.scInThousandths ? Single(RoundOff(static_cast<float>(Num(sc)) / 1000.0, 2)) : Single(Num(sc));
    ear.peak = HeaderNumber(At(fields, 2));
    if (ear.notNumber.empty() && !Numeric(Trim(At(fields, 2))))
        ear.notNumber = "PEAK";
    if (model.hasGrad) {
        ear.grad = HeaderNumber(At(fields, 3));
        if (ear.notNumber.empty() && !Numeric(Trim(At(fields, 3))))
            ear.notNumber = "GRAD";
    }

    // Samples carry no pressure of their own: the first stands at +200 and each stored one lowers
    // the next by `step`, so with 1.5 the second is at 198.5.
    float pressure = 200.0f;
    float lastP = 0, lastC = 0;
    for (std::size_t i = model.firstSample; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        // "/" marks a place without a sample, which takes no pressure step; so does an empty field
        // where the model says so. Elsewhere an empty field, the last one too, is no number and
        // refuses the record.
        if ((!f.empty() && f[0] == '/') || (model.emptyIsNoSample && f.empty()))
            continue;
        if (!Numeric(f)) {
            ++ear.skipped;
            continue;
        }
        // Tested before storing, so with a limit of 501 the 502nd numeric sample sets the flag and
        // ends the reading; the points are then incomplete.
        if (ear.points.size() >= model.maxPoints) {
            ear.overflow = true;
            return ear;
        }
        // A sample "1250" with a volume of "1000" gives 1.25 - 1 = 0.25 mL.
        const float compliance = static_cast<float>(RoundOff(Num(f) / 1000 - offset, 3));
        ear.points.push_back({Single(pressure), Single(compliance)});
        lastP = pressure;
        lastC = compliance;
        pressure -= step;
    }
    // Steps of 1.5 from +200 do not land on -200: 267 samples end at -199. The curve is then
    // closed at -200 with the last compliance. A 401 sweep of 401 samples ends exactly on -400 and
    // gets no extra point.
    const bool shallow = ear.sweepKnown && (ear.sweepFigure == 269 || ear.sweepFigure == 270) && lastP > -200;
    const bool deep = ear.sweepKnown && model.deepEndPoint && ear.sweepFigure == 401 && lastP > -400;
    if (shallow || deep) {
        // The end point needs room as well: a curve already holding the full number of samples
        // overflows here.
        if (ear.points.size() >= model.maxPoints)
            ear.overflow = true;
        else
            ear.points.push_back({shallow ? "-200" : "-400", Single(lastC)});
    }
    return ear;
}

// Right and left lines differ on purpose: MergeEars takes the second field of each and the other
// fields of a header line from the right ear. A header line added here also moves the count of
// nine on which the merge relies.
std::vector<std::string> CurveLines(const TympanoEar& ear, const TympanoModel& model)
{
    const std::string name = model.name;
    const bool r = ear.right;
    std::vector<std::string> lines{
        name + (r ? ",0.00," : ",,"),
        "TYMPANOMETRY,,",
        r ? ", RIGHT," : ", LEFT ,",
        "PVT.," + ear.pvt + ",[mL]",
        "S.C.," + ear.sc + ",[mL]",
        "PEAK.," + ear.peak + ",[daPa]",
        model.hasGrad ? "GRAD.," + ear.grad + ",[daPa]" : ",,",
        r ? "PRES ,COMPLIANCE[ml]," : "PRES ,,",
        r ? "[daPa], RIGHT ,," : "[daPa], LEFT  ,",
    };
    // Points are stored from high to low pressure; the merge walks both ears upwards, so they are
    // turned round here.
    for (auto p = ear.points.rbegin(); p != ear.points.rend(); ++p)
        lines.push_back(p->pressure + "," + p->compliance + ",");
    return lines;
}

std::vector<std::string> MergeEars(const std::vector<std::string>& right, const std::vector<std::string>& left,
                                   bool deepClose)
{
    // A reading position in one ear's lines. `held` keeps a line that was read but lay at a higher
    // pressure than the other ear's, so that the next round compares it again.
    struct Side {
        const std::vector<std::string>& lines;
        std::size_t next = 0;
        bool held = false;
        std::vector<std::string> f;
        long pressure = 0;
        double compliance = 0;
        // Reads the next line unless one is held; false when the file was at its end.
        bool Read()
        {
            if (held)
                return true;
            if (next >= lines.size()) {
                // The pressure 99999 lies above every real point, so the other ear's remaining
                // lines are written first. `compliance` is left alone and keeps this ear's last
                // value for filling and for the closing line.
                f = {"99999", "", ""};
                pressure = 99999;
                return false;
            }
            f = Split(lines[next++], ',');
            if (Numeric(At(f, 0))) {
                // nearbyint takes halves to the even number in the default rounding mode; lround
                // alone would go away from zero. A long sweep's point at -200.5 becomes -200 and
                // so meets the -200 end point of a short sweep, where lround would give -201.
                pressure = std::lround(std::nearbyint(Num(f[0])));
                compliance = Num(At(f, 1));
                if (compliance < -0.1) {
                    if (f.size() < 2)
                        f.resize(2);
                    f[1] = "-0.1";
                    compliance = -0.1;
                }
            }
            return true;
        }
        std::string Field(std::size_t i) const { return At(f, i); }
    };
    Side r{right}, l{left};
    std::vector<std::string> out;
    std::size_t rightRead = 0;
    bool joined = false;
    std::string lastWritten;
    while (r.next < right.size() || l.next < left.size()) {
        const bool rHeld = r.held;
        // Only lines newly read from the right ear count; a held line or the end of the list must
        // not advance the header count.
        if (r.Read() && !rHeld)
            ++rightRead;
        l.Read();
        r.held = l.held = false;
        if (rightRead <= 9) {
            out.push_back(r.Field(0) + "," + r.Field(1) + "," + l.Field(1) + "," + r.Field(2));
            continue;
        }
        if (r.pressure == l.pressure) {
            out.push_back(r.Field(0) + "," + r.Field(1) + "," + l.Field(1) + ",");
            joined = true;
            lastWritten = r.Field(0);
        } else if (l.pressure < r.pressure) {
            // Once the ears have shared a pressure, the ear without a point here is filled with
            // the compliance of its held line, or its last one at the end. Before that its column
            // stays empty, as where one sweep reaches lower than the other.
            out.push_back(l.Field(0) + "," + (joined ? NumberText(r.compliance) : "") + "," + l.Field(1) + ",");
            r.held = true;
            lastWritten = l.Field(0);
        } else {
            out.push_back(r.Field(0) + "," + r.Field(1) + "," + (joined ? NumberText(l.compliance) : "") + ",");
            l.held = true;
            lastWritten = r.Field(0);
        }
    }
    const bool deep = deepClose && Numeric(lastWritten) && Num(lastWritten) > 200;
    out.push_back(std::string(deep ? "400," : "200,") + NumberText(r.compliance) + "," + NumberText(l.compliance) + ",");
    return out;
}

// Right values go in the second column and left ones in the third: "PVT.,1.2,,[mL]" against
// "PVT.,,1.2,[mL]". The GRAD line and the headings of a model with gradient do not follow this and
// stay as in CurveLines.
std::vector<std::string> OneEarLines(const TympanoEar& ear, const TympanoModel& model)
{
    const std::string name = model.name;
    const bool r = ear.right;
    auto cell = [&](const std::string& label, const std::string& value, const std::string& unit) {
        return label + (r ? "," + value + ",," : ",," + value + ",") + unit;
    };
    std::vector<std::string> lines{name + ",0.00,", "TYMPANOMETRY,,", r ? ",RIGHT," : ",,LEFT",
                                   cell("PVT.", ear.pvt, "[mL]"),
                                   ear.sc.empty() ? "S.C.,,[mL]" : cell("S.C.", ear.sc, "[mL]"),
                                   cell("PEAK.", ear.peak, "[daPa]")};
    if (model.hasGrad) {
        lines.push_back("GRAD.," + ear.grad + ",[daPa]");
        lines.push_back(r ? "PRES ,COMPLIANCE[ml]," : "PRES ,,");
        lines.push_back(r ? "[daPa], RIGHT ,," : "[daPa], LEFT  ,");
    } else {
        lines.push_back(",,");
        lines.push_back("PRES ,COMPLIANCE[ml],,");
        lines.push_back(r ? "[daPa],RIGHT,," : "[daPa],,LEFT,");
    }
    for (auto p = ear.points.rbegin(); p != ear.points.rend(); ++p)
        lines.push_back(r ? p->pressure + "," + p->compliance + ",," : p->pressure + ",," + p->compliance + ",");
    return lines;
}

namespace {

// The patient of a tympanometer reception: the record's ID where the model sends one, else "0";
// the command line's where it applies.
void TympanoPatient(ParseRun& run, const std::string& cut)
{
    run.line.KanjyaId = NormalPatientId(cut);
    run.ApplyCommandLinePatient();
    // Brought to normal form again, since the command line's ID may have replaced the one
    // normalised above.
    run.line.KanjyaId = NormalPatientId(run.line.KanjyaId);
}

// Reads one ear; a curve the model cannot hold rejects the reception, and so does a sample that is
// no number: it has no compliance, and passing it over would move every later point of the ear
// one pressure step.
bool ReadEar(ParseRun& run, const std::string& record, const TympanoModel& model, std::size_t maxPoints,
             TympanoEar& ear)
{
    // Works on a copy because the limit depends on the entry point as well as the model: one-ear
    // RS-M1 records come with 501 or 1001 points.
    TympanoModel m = model;
    m.maxPoints = maxPoints;
    ear = ReadTympanoEar(record, m);
    // Checked first, as an overflowing record was not read to its end and its other findings may
    // be incomplete.
    if (ear.overflow) {
        run.Malformed(record, "ティンパノグラムの点数が上限を超えています");
        return false;
    }
    if (!ear.notNumber.empty()) {
        run.Malformed(record, "数値でない" + ear.notNumber + "があります");
        return false;
    }
    if (ear.skipped > 0) {
        run.Malformed(record, "数値でないサンプルがあります: " + std::to_string(ear.skipped));
        return false;
    }
    return true;
}

// What differs between the models in handling a reception, as opposed to reading a record.
// `checks` needs a real `dateCol`, since the date comparison reads that column.
struct TympanoRoutine {
    const TympanoModel& model;
    std::size_t dateCol;       // 0: the carrier is dated today
    bool checks;               // type mark and the ears' dates are checked
    std::size_t idCol;         // 0: the record carries no patient ID
    const char* sideMiddle;    // "T": named with a middle part; nullptr: by the slot
    bool dropAbove6;           // points above 6 mL are left out of the two-ear curve, logged
    bool deepClose;            // a long sweep of the second record may close the merge at "400,"
};

constexpr TympanoRoutine kRS33Routine{kRS33, 8, true, 0, "T", true, false};
constexpr TympanoRoutine kRS41Routine{kRS41, 0, false, 0, nullptr, false, true};
constexpr TympanoRoutine kRSM1Routine{kRSM1, 18, true, 5, "T", false, true};

// On failure the raw record is kept and the reception marked unfinished; callers then return
// without handing over.
bool WriteSide(ParseRun& run, const TympanoRoutine& t, const std::vector<std::string>& lines, const std::string& raw)
{
    SideFile side(run, t.sideMiddle ? t.sideMiddle : "");
    for (const std::string& line : lines)
        side.Line(line);
    if (!side.Write()) {
        run.KeepRaw(raw);
        run.KeepUnfinished();
        return false;
    }
    run.line.GazouFile = side.PathText();
    return true;
}

// A date "250314" in the record becomes "20250314".
void Carrier(ParseRun& run, const TympanoRoutine& t, const std::string& datedRecord)
{
    run.line.KensaYmd = t.dateCol ? "20" + Columns(datedRecord).Mid(t.dateCol, 6) : run.Ctx().Now().Ymd();
    run.WriteItem();
}

// Logged as the curve is written: lowest pressure first.
void DropAbove6(ParseRun& run, TympanoEar& ear)
{
    std::vector<TympanoPoint> kept;
    for (auto p = ear.points.rbegin(); p != ear.points.rend(); ++p) {
        // Strictly above: 6 stays, 6.001 goes.
        if (Numeric(p->compliance) && static_cast<float>(Num(p->compliance)) > 6.0f) {
            run.LogLine("異常値データ検出(skip) " + p->pressure + ":" + p->compliance + " -- ");
            continue;
        }
        kept.push_back(*p);
    }
    // `kept` was filled from the lowest pressure up; it is reversed back because CurveLines
    // expects sample order.
    ear.points.assign(kept.rbegin(), kept.rend());
}

// Both raw copies are saved before any check, so a refused reception still has them. Every path
// ends in HandOver except a failed side file.
void TwoEars(ParseRun& run, const TympanoRoutine& t)
{
    const std::string& first = run.Record(0);
    const std::string& second = run.Record(1);
    run.RawSave(first, 1);
    run.RawSave(second, 2);
    run.OpenResultFile();
    const Columns c0(first), c1(second);
    if (first.empty()) {
        run.NoData();
    } else if (t.checks && c0.At(3) != "J" && c0.At(3) != "M") {
        run.WriteErrorLine("検査名が違います。 " + c0.At(3));
    } else if (t.checks && c0.Mid(t.dateCol, 6) != c1.Mid(t.dateCol, 6)) {
        run.WriteErrorLine("検査日が左右で違います。　" + c0.Mid(t.dateCol, 6) + "-" + c1.Mid(t.dateCol, 6));
    } else {
        run.Defaults();
        TympanoPatient(run, t.idCol ? c0.Mid(t.idCol, 10) : "");
        TympanoEar a, b;
        if (!ReadEar(run, first, t.model, t.model.maxPoints, a) || !ReadEar(run, second, t.model, t.model.maxPoints, b)) {
            run.HandOver(EmptyFile::HandOver);
            return;
        }
        // Each ear's curve is made, its points above 6 left out and logged, before the pair is
        // checked: only the two ears of this reception are merged, one "R", the other "L".
        if (t.dropAbove6) {
            DropAbove6(run, a);
            DropAbove6(run, b);
        }
        // The characters themselves are compared, since `right` is false for anything but "R" and
        // an unknown mark would pass as a left ear.
        const bool pair = (a.earChar == "R" && b.earChar == "L") || (a.earChar == "L" && b.earChar == "R");
        if (!pair) {
            run.WriteErrorLine("検査データ左右なし（システム障害）");
        } else {
            const TympanoEar& right = a.right ? a : b;
            const TympanoEar& left = a.right ? b : a;
            // `b` is the record that came second, whichever ear it holds.
            const bool deepClose = t.deepClose && b.sweepKnown && b.sweepFigure > 300;
            if (!WriteSide(run, t, MergeEars(CurveLines(right, t.model), CurveLines(left, t.model), deepClose),
                           first + "\r\n" + second))
                return;
            Carrier(run, t, second);
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

// Type mark, dates and ear mark are not checked here, and points above 6 mL stay in the curve, for
// RS-33 too.
void OneEar(ParseRun& run, const TympanoRoutine& t, std::size_t maxPoints)
{
    const std::string& record = run.Record(0);
    run.RawSave(record, 1);
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
    } else {
        run.Defaults();
        TympanoPatient(run, t.idCol ? Columns(record).Mid(t.idCol, 10) : "");
        TympanoEar ear;
        if (ReadEar(run, record, t.model, maxPoints, ear)) {
            if (!WriteSide(run, t, OneEarLines(ear, t.model), record))
                return;
            Carrier(run, t, record);
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace

void RS33Edit(ParseRun& run) { TwoEars(run, kRS33Routine); }
void RS33_2Edit(ParseRun& run) { OneEar(run, kRS33Routine, kRS33.maxPoints); }
void RS41Edit(ParseRun& run) { TwoEars(run, kRS41Routine); }
void RS41_2Edit(ParseRun& run) { OneEar(run, kRS41Routine, kRS41.maxPoints); }
void RSM1Edit(ParseRun& run) { TwoEars(run, kRSM1Routine); }
void RSM1_2Edit(ParseRun& run) { OneEar(run, kRSM1Routine, kOneEarPoints); }
void RSM1_2FullEdit(ParseRun& run) { OneEar(run, kRSM1Routine, kRSM1.maxPoints); }

// Records are numbered by their place in the reception, from 1; an empty one is passed over but
// keeps its number.
void RS22Edit(ParseRun& run)
{
    // Nothing of these instruments is read: what came is kept and the drop is logged, so a slot
    // configured for them does not look served.
    for (std::size_t i = 0; i < run.Input().records.size(); ++i)
        if (!run.Record(i).empty())
            run.KeepRaw(run.Record(i), static_cast<int>(i) + 1);
    run.LogLine("システムエラー：未対応機器 -- ");
}

} // namespace qz::parsers::hearing
