// Non-contact tonometers on a serial line: CT-90A in output modes 1 to 4 (0560) and in mode 5
// (0565), and CT-1 (1640). One record per measurement gives a line per measured eye and a comment
// line with the time of the measurement.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"

namespace qz::parsers::eye {

namespace {

// The record's columns from 1, trimmed or as they stand.
struct Cut {
    Columns c;
    std::string Raw(std::size_t col, std::size_t width) const { return c.Mid(col, width); }
    std::string At(std::size_t col, std::size_t width) const { return Trim(c.Mid(col, width)); }
};

// One reception's start: the raw copy, fresh fields and the result file. False when the parser is
// done (no data, or a record of another instrument, answered with its error line).
bool Begin(ParseRun& run, const Cut& rec, std::size_t modelCol, const std::string& model)
{
    run.RawSave(rec.c.Text());
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
    if (run.EndIfNoData(rec.c.Text()))
        return false;
    if (rec.Raw(modelCol, CharLen(model)) == model)
        return true;
    run.WriteErrorLine("検査機器不明。");
    run.HandOver(EmptyFile::HandOver);
    return false;
}

// One eye of the mode-5 layout (CT-90A mode 5, CT-1): average "/" three readings, flagged on the
// average. `at` is the column of the eye's mark.
void PressureLine(ParseRun& run, const Cut& rec, std::size_t at, const std::string& mark, const std::string& code,
                  const std::string& unit)
{
    if (rec.At(at, 1) != mark)
        return;
    const std::string average = rec.At(at + 20, 4);
    const std::string value =
        average + "/" + rec.At(at + 2, 4) + "/" + rec.At(at + 6, 4) + "/" + rec.At(at + 10, 4);
    run.line.KensaCd = code;
    run.line.KensaName = mark + "T";
    run.line.KensaDt = FullWidthSigns(value);
    run.line.Tani = unit;
    run.line.Comment.clear();
    EyeIopFlag(run, average);
    run.WriteItem();
}

// CT-90A mode 5 and CT-1 share their layout from column 29 on.
void Mode5Layout(ParseRun& run, const Cut& rec, const std::string& codes, const std::string& unit)
{
    const std::string id = rec.At(29, 13);
    EyePatient(run, &id);
    run.line.KensaYmd = "20" + RemoveAll(rec.Raw(63, 8), "/");
    const std::string clock = EyeClock(run, rec.Raw(72, 2), rec.Raw(75, 2), rec.Raw(78, 2));
    PressureLine(run, rec, 80, "R", codes + "010", unit);
    PressureLine(run, rec, 104, "L", codes + "020", unit);
    chemistry::WriteComputed(run, codes + "040", "コメント", FullWidthSigns(clock), "");
    run.HandOver(EmptyFile::HandOver);
}

} // namespace

void CT90AEdit(ParseRun& run)
{
    const Cut rec{Columns(run.Record())};
    if (!Begin(run, rec, 2, "CT-90A"))
        return;
    // The long form carries the patient ID and moves everything behind it.
    const bool longForm = rec.c.Len() > 60;
    const std::size_t shift = longForm ? 48 : 0;
    if (longForm) {
        const std::string id = rec.At(29, 13);
        EyePatient(run, &id);
    } else {
        EyePatient(run, nullptr);
    }
    run.line.KensaYmd = "20" + RemoveAll(rec.Raw(13 + shift, 8), "/");
    EyeClock(run, rec.Raw(23 + shift, 2), rec.Raw(26 + shift, 2), rec.Raw(29 + shift, 2));
    const std::size_t marks[] = {longForm ? 80u : 33u, longForm ? 89u : 42u};
    const char* eyes[] = {"R", "L"};
    const char* codes[] = {"0560010", "0560020"};
    for (int e = 0; e < 2; ++e)
        if (rec.At(marks[e], 1) == eyes[e])
            chemistry::WriteComputed(run, codes[e], std::string(eyes[e]) + "T",
                                     FullWidthSigns(FormatKeepDecimals(rec.At(marks[e] + 1, 7))), "");
    chemistry::WriteComputed(run, "0560030", "入力方法", "", "");
    chemistry::WriteComputed(run, "0560040", "コメント", "", "");
    run.HandOver(EmptyFile::HandOver);
}

void CT90AMode5Edit(ParseRun& run)
{
    const Cut rec{Columns(run.Record())};
    if (Begin(run, rec, 2, "CT-90A"))
        Mode5Layout(run, rec, "0560", "mmHg");
}

void CT1Edit(ParseRun& run)
{
    const Cut rec{Columns(run.Record())};
    if (!Begin(run, rec, 2, "CT-1"))
        return;
    run.line.Kaisya = "HVE";
    run.line.KentaiNo = rec.At(55, 4);
    Mode5Layout(run, rec, "1640", "");
}

} // namespace qz::parsers::eye
