/*
 * Turns the fields of a received urine record into result lines through helpers the strip parsers
 * share. A single-record parser calls BeginRecord, cuts the record with CsvFields, looks its items
 * up with FindStrip, shapes each value with MapText or QuantText and passes it to WriteStrip. All
 * of them work on the one run.line, so header fields and the flag must be set before the item that
 * is to carry them is written.
 */
#include "capture/parsers/urine/UrineStrip.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

namespace qz::parsers::urine {

namespace {
// CsvFields hands out references, so a field beyond the end needs an empty string that outlives
// the call.
const std::string kNone;
}

const StripItem* FindStrip(std::span<const StripItem> table, std::string_view name)
{
    for (const StripItem& row : table)
        if (name == row.name)
            return &row;
    return nullptr;
}

const TextRow* FindText(std::string_view value, std::span<const TextRow> rows)
{
    // The comparison is exact, case and blanks included, so callers trim and upper-case the value
    // first where the instrument may vary.
    for (const TextRow& row : rows)
        if (value == row.from)
            return &row;
    return nullptr;
}

std::string MapText(const std::string& value, std::span<const TextRow> rows)
{
    const TextRow* row = FindText(value, rows);
    return row ? row->to : value;
}

std::string UroGrade(ParseRun& run, const std::string& result, std::span<const TextRow> grades)
{
    // The table sees the result untrimmed; trimming below serves the number test alone.
    if (const TextRow* row = FindText(result, grades))
        return row->to;
    // A reading below the strip's level of 1.0 E.U./dL (0.2 E.U./dL, or 3.2 umol/L in the SI units
    // the readers may be set to, where 16 umol/L makes 1 E.U./dL) is the normal range: "-". Any
    // other reading (8.0 E.U./dL, 66 umol/L) is a raised level the table does not name, and an
    // error word no reading at all: kept as sent and said, never made a negative grade.
    const std::string value = Trim(result);
    // Comparison signs and blanks before the number are skipped: "<3.2 umol/L" gives start 1, end
    // 4, number "3.2" and unit "umol/L". A word such as "ERROR" gives end equal to start, hence an
    // empty number.
    const std::size_t start = value.find_first_not_of("<= ");
    const std::size_t end = start == std::string::npos ? start : value.find_first_not_of("0123456789.", start);
    const std::string number = start == std::string::npos ? std::string() : value.substr(start, end - start);
    // A lone "." is no number, and a ">" anywhere gives no upper bound, so neither may become "-".
    if (!number.empty() && number.find_first_of("0123456789") != std::string::npos && value.find('>') == std::string::npos) {
        const std::string unit = end == std::string::npos ? std::string() : Trim(RemoveAll(value.substr(end), "^"));
        const double level = Val(number);
        const bool eu = unit.empty() || unit == "E.U./dL" || unit == "mg/dL"; // below 1 in either scale
        const bool si = unit == "umol/L" || unit == "\xC2\xB5mol/L" || unit == "\xCE\xBCmol/L"; // u, micro, mu
        // The limits are exclusive: 16 umol/L, like 1.0 E.U./dL, is kept as sent.
        if ((eu && level < 1.0) || (si && level < 16.0))
            return "-";
    }
    run.LogLine("ウロビリノーゲンの等級にない結果のため受信値のまま出力 " + result + " -- ");
    return result;
}

std::string QuantText(const std::string& value) { return FullWidthSigns(FormatKeepDecimals(Trim(value))); }

void WriteStrip(ParseRun& run, std::string_view code, std::string_view name, std::string_view unit,
                const std::string& value)
{
    run.line.KensaCd = code;
    run.line.KensaName = name;
    run.line.Tani = unit;
    run.line.KensaDt = value;
    // The line still holds the previous item's values, so the range is emptied each time.
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.WriteItem();
}

bool BeginRecord(ParseRun& run)
{
    run.RawSave(run.Record(0));
    run.Defaults();
    run.OpenResultFile();
    return !run.EndIfNoData(run.Record(0));
}

CsvFields::CsvFields(const std::string& record, char sep) : fields_(Split(record, sep)) {}

const std::string& CsvFields::operator[](std::size_t n) const { return n < fields_.size() ? fields_[n] : kNone; }

namespace {
// Order matters: VisualReaderItems cuts the first model's list off after SG.
constexpr StripItem kVisualReader[] = {
    {"URO", "010", "mg/dL", "URO(定性)", "110"}, {"GLU", "020", "mg/dL", "GLU(定性)", "120"},
    {"KET", "030", "mg/dL", "KET(定性)", "130"}, {"BIL", "040", "mg/dL", "BIL(定性)", "140"},
    {"PRO", "050", "mg/dL", "PRO(定性)", "150"}, {"NIT", "060", "mg/dL", "NIT(定性)", "160"},
    {"LEU", "070", "Leu/μL", "LEU(定性)", "170"}, {"BLD", "080", "mg/dL", "BLD(定性)", "180"},
    {"pH", "090", "", "pH(定性)", "190"},         {"SG", "100", "", "SG(定性)", "200"},
    {"ALB", "101", "mg/L"},                       {"CRE", "102", "mg/dL"},
    {"A/C", "103", "mg/gCr", "A/C(定性)", "230"},
};
} // namespace

std::span<const StripItem> VisualReaderItems(bool second)
{
    return std::span<const StripItem>(kVisualReader).first(second ? 13 : 10);
}

bool VisualReaderHeader(ParseRun& run, const CsvFields& f)
{
    const std::string mark = Trim(f[0]);
    if (mark != "SN#" && mark != "N#") {
        run.NoData();
        return false;
    }
    // A short record is harmless here, since absent fields read empty.
    run.line.KentaiNo = SampleNo6(Trim(f[1]));
    run.line.KensaYmd = Trim(f[3]) + Trim(f[4]) + Trim(f[5]);
    run.line.KensaHm = Trim(f[7]) + Trim(f[8]) + Trim(f[9]);
    run.SetPatientId(f[11]);
    return true;
}

} // namespace qz::parsers::urine
