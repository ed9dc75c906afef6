// Sanwa Kagaku VisualReader II (1880): the VisualReader record with a measurement mode in field 13.
// In mode "2AC" a slot carries one result, except A/C, which sends its grade first and its ratio
// second. Qualitative grades set the flag; results "NA" are not written.
#include "capture/common/ValueFlags.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

constexpr TextRow kNeg[] = {{"NEG", "-"}};

// The flag a qualitative grade gives (urobilinogen reads "+-" as normal).
void GradeFlag(ParseRun& run, const std::string& grade, bool uro)
{
    switch (capture::QualitativeConv("1", grade, uro ? "0" : "1")) {
    case 1: run.line.IjyoFlg = "L"; break;
    case 2: run.line.IjyoFlg = "H"; break;
    default: break;
    }
}

void Item(ParseRun& run, const CsvFields& f, std::size_t n, bool mode2ac)
{
    const std::string name = Trim(f[n]);
    const StripItem* row = FindStrip(VisualReaderItems(true), name);
    const std::string code = row ? run.Code() + row->code : name;
    const std::string qualCode = row && row->qualCode ? run.Code() + row->qualCode : std::string();
    const bool ratio2ac = mode2ac && name == "A/C";
    std::string first = Upper(Trim(f[mode2ac ? n + 1 : n + 2]));
    if (first == "NA")
        return;
    first = MapText(first, kNeg);
    run.line.IjyoFlg.clear();
    if (ratio2ac) {
        // The grade first, then the ratio as sent; the ratio keeps the grade's flag unless it is a
        // grade itself.
        GradeFlag(run, first, false);
        WriteStrip(run, qualCode, row->qualName, "", QuantText(first));
        const std::string ratio = Upper(Trim(f[n + 2]));
        GradeFlag(run, ratio, false);
        WriteStrip(run, code, row->name, row->unit, ratio);
        return;
    }
    WriteStrip(run, code, name, row ? row->unit : "", QuantText(first));
    if (mode2ac || qualCode.empty())
        return;
    const std::string grade = Upper(Trim(f[n + 1]));
    GradeFlag(run, grade, row->name == std::string_view("URO"));
    WriteStrip(run, qualCode, row->qualName, "", grade);
}

} // namespace

void VisualReader2Edit(ParseRun& run)
{
    if (!BeginRecord(run))
        return;
    if (const CsvFields f(run.Record(0)); VisualReaderHeader(run, f)) {
        const bool mode2ac = Trim(f[13]) == "2AC";
        for (std::size_t n = 14; n <= 41; n += 3)
            if (!Trim(f[n]).empty())
                Item(run, f, n, mode2ac);
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
