// Siemens Clinitek Status (0120): one comma-separated record per examination, a header of twelve
// fields and a group of name, result and flag per strip test; the hCG cassette sends one result.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

constexpr StripItem kItems[] = {
    {"ALB", "0120030"}, {"GLU", "0120040"}, {"CRE", "0120050"}, {"BIL", "0120060"}, {"A:C", "0120070"},
    {"KET", "0120080"}, {"SG", "0120090"},  {"OB", "0120100"},  {"pH", "0120110"},  {"URO", "0120120"},
    {"NIT", "0120130"}, {"LEU", "0120140"}, {"PRO", "0120150"}, {"P:C", "0120160"},
};

// The site of HospCD "3394" reads the lowest urobilinogen as negative.
constexpr TextRow kUro3394[] = {{"0.1 E.U./dL", "-"},
                                {"1.0 E.U./dL", "+/-"},
                                {"2.0 E.U./dL", "1+"},
                                {"4.0 E.U./dL", "2+"},
                                {">=8.0 E.U./dL", "3+"}};
constexpr TextRow kUro[] = {{"0.1 E.U./dL", "+/-"},
                            {"1.0 E.U./dL", "+/-"},
                            {"2.0 E.U./dL", "1+"},
                            {"4.0 E.U./dL", "2+"},
                            {">=8.0 E.U./dL", "3+"}};

// A flagged urobilinogen: its grade decides the flag.
constexpr TextRow kUroFlag[] = {{"+/-", ""}, {"1+", "H"}, {"2+", "H"}, {"3+", "H"}, {"-", "L"}};

// Words and units the reader puts behind a result.
constexpr const char* kNoise[] = {"LYSED", "INTACT", "HIGH ABNORMAL", "ABNORMAL", "mg/dL", "mg/g"};

// "9:30", "2:30PM" -> HHMMSS on the 24-hour clock.
std::string Time(const std::string& field)
{
    std::string t = Trim(field);
    std::string marker;
    if (t.find("PM") != std::string::npos)
        marker = "PM";
    else if (t.find("AM") != std::string::npos)
        marker = "AM";
    t = Trim(RemoveAll(RemoveAll(t, "AM"), "PM"));
    if (!marker.empty()) {
        const std::size_t colon = t.find(':');
        if (colon != std::string::npos)
            t = chemistry::Hour24(t.substr(0, colon), marker) + t.substr(colon);
    }
    t = RemoveAll(t, ":") + "00";
    return IsNumber(t) ? FormatNumber(t, "000000") : t;
}

void Fixed(ParseRun& run, const char* code, const std::string& name, const std::string& value)
{
    run.line.IjyoFlg.clear();
    WriteStrip(run, code, name, "", FullWidthSigns(value));
}

// Lines up to the strip groups; false when the record ended there (an error or the hCG test).
// `record` is the whole record, kept raw when it is refused.
bool Header(ParseRun& run, const std::string& record, const CsvFields& f)
{
    if (!IsNumber(f[0])) {
        run.WriteErrorLine("検査機器が違います。 " + f[0]);
        return false;
    }
    run.line.KentaiNo = SampleNo6(f[0]);
    run.line.KensaYmd = RemoveAll(Trim(f[1]), "-");
    run.line.KensaHm = Time(f[2]);
    run.SetPatientId(f[4]);
    if (Trim(f[9]) == "Clinitest hCG") {
        if (!f.Has(11))
            run.Malformed(record, "結果のないhCGレコード");
        else
            Fixed(run, "0120170", f[10], Trim(f[11]));
        return false;
    }
    for (std::size_t n : {10u, 11u}) {
        if (f.Has(n) && Trim(f[n]) != "NOT ENTERED")
            Fixed(run, n == 10 ? "0120010" : "0120020", n == 10 ? "色調" : "混濁", f[n]);
    }
    if (!f[12].empty() && f[12][0] == 'E') {
        run.WriteErrorLine("データエラー " + f[12]);
        return false;
    }
    return true;
}

void Group(ParseRun& run, const std::string& nameField, const std::string& result, const std::string& flag,
           bool site3394)
{
    if (nameField.find("Visibly bloody") != std::string::npos)
        return;
    std::string name = Trim(nameField);
    if (name.empty() || name == "E58")
        return;
    if (name == "WBC")
        name = "LEU";
    const StripItem* row = FindStrip(kItems, name);
    std::string value = Trim(result);
    if (name == "URO")
        value = UroGrade(run, value, site3394 ? std::span<const TextRow>(kUro3394) : std::span<const TextRow>(kUro));
    for (const char* noise : kNoise)
        value = Trim(RemoveAll(value, noise));
    run.line.IjyoFlg = Trim(flag).empty() ? "" : "H";
    if (name == "URO" && !run.line.IjyoFlg.empty())
        if (const TextRow* grade = FindText(value, kUroFlag))
            run.line.IjyoFlg = grade->to;
    WriteStrip(run, row ? row->code : name, name, "", FullWidthSigns(value));
}

} // namespace

void ClinitekStatusEdit(ParseRun& run)
{
    if (CharLen(run.Record(0)) < 10)
        return;
    const std::string record = ReplaceAll(run.Record(0), "NOT ENTERNOT ENTERED", "NOT ENTER,NOT ENTERED");
    run.RawSave(record);
    run.Defaults();
    run.OpenResultFile();
    const CsvFields f(record);
    if (Header(run, record, f)) {
        const bool site3394 = run.Ctx().hospCD == "3394";
        for (std::size_t j = 12; j + 1 < f.Count(); j += 3)
            Group(run, f[j], f[j + 1], f[j + 2], site3394);
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
