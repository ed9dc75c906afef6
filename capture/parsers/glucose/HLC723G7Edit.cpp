// Tosoh HLC-723G7 (0140) and HLC-723G8/G9 (0420) glycohaemoglobin analysers: the fractions of one
// fixed-column record and the JDS HbA1c derived from the NGSP value.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

struct Fraction {
    int column; // 0: derived from the NGSP value
    const char* name;
    const char* code0140;
    const char* code0420;
    bool written0420;
};

const Fraction kFractions[] = {
    {11, "FP", "0140010", "0420040", false},         {16, "A1A", "0140020", "0420050", false},
    {21, "A1B", "0140030", "0420060", false},        {26, "F", "0140040", "0420070", false},
    {31, "LA1C", "0140050", "0420080", false},       {36, "HbA1c(NGSP)", "0140060", "0420010", true},
    {41, "A0", "0140070", "0420090", false},         {56, "HbA1", "0140080", "0420020", true},
    {0, "HbA1c", "0140090", "0420030", true},
};
constexpr std::size_t kNgsp = 5;

void WriteFractions(ParseRun& run, const Columns& c, bool g8)
{
    std::string jds;
    for (std::size_t i = 0; i < std::size(kFractions); ++i) {
        const Fraction& f = kFractions[i];
        std::string value = f.column ? c.Mid(f.column, 5) : jds;
        if (g8)
            value = Trim(value);
        if (i == kNgsp)
            if (auto ngsp = chemistry::Measured(value))
                jds = JdsFromNgsp(*ngsp);
        if (g8 && !f.written0420)
            continue;
        EmitCell(run, {g8 ? f.code0420 : f.code0140, f.name, ""}, value, {}, {.trimValue = true, .readFlag = false});
    }
}

} // namespace

void HLC723G7Edit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    const Columns c(rec);
    // The record carries month and day only: a measurement of 31 December read on 1 January
    // belongs to the year before.
    run.line.KensaYmd = YmdOfMonthDay(run.Ctx().Now(), c.Mid(3, 4));
    run.OpenResultFile();
    if (rec.empty()) {
        run.NoData();
    } else {
        run.SetPatientId("");
        WriteFractions(run, c, false);
    }
    run.HandOver();
}

void HLC723G8Edit(ParseRun& run)
{
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    const Columns c(rec);
    if (Trim(c.Mid(11, 20)).empty())
        return;
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.OpenResultFile();
    if (c.At(1) != "0") {
        run.WriteErrorLine("検査機器が違います。 " + c.At(1));
    } else {
        run.SetPatientId(c.Mid(63, 13));
        SetRackPosition(run.line, Trim(c.Mid(68, 2)));
        WriteFractions(run, c, true);
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
