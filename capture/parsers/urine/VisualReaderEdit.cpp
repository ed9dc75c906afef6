// Sanwa Kagaku VisualReader (0250): one comma-separated record, a header and ten item slots of
// name, qualitative and quantitative result; each item gives a quantitative and a qualitative line.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

// An item the table does not know: its result is kept under its own name and this code.
constexpr StripItem kUnknown = {"", "9999999"};

constexpr TextRow kNeg[] = {{"NEG", "-"}};

} // namespace

void VisualReaderEdit(ParseRun& run)
{
    if (!BeginRecord(run))
        return;
    if (const CsvFields f(run.Record(0)); VisualReaderHeader(run, f)) {
        for (std::size_t n = 14; n <= 41; n += 3) {
            const std::string name = Trim(f[n]);
            if (name.empty())
                continue;
            const StripItem* row = FindStrip(VisualReaderItems(false), name);
            const StripItem& item = row ? *row : kUnknown;
            run.line.IjyoFlg.clear();
            WriteStrip(run, row ? run.Code() + item.code : item.code, name, item.unit,
                       QuantText(MapText(Upper(Trim(f[n + 2])), kNeg)));
            if (item.qualCode)
                WriteStrip(run, run.Code() + item.qualCode, item.qualName, "", MapText(Upper(Trim(f[n + 1])), kNeg));
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
