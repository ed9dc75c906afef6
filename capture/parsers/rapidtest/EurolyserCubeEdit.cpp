// Eurolyser CUBE (2900): "key:value" lines of one reception; a CRP result with its range (one a
// reception, as a rule).
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"

namespace qz::parsers::rapidtest {

namespace {

// "MM-DD-YYYY" as YYYYMMDD; empty when the value is no such date.
std::string Date(const std::string& value)
{
    const std::vector<std::string> p = Split(value, '-');
    if (p.size() < 3 || !IsDigits(p[0]) || !IsDigits(p[1]) || !IsDigits(p[2]))
        return {};
    return FormatNumber(Trim(p[2]), "0000") + FormatNumber(Trim(p[0]), "00") + FormatNumber(Trim(p[1]), "00");
}

// One result of the reception: its key lines, the last of each key holding.
void CubeResult(ParseRun& run, const std::vector<std::string>& lines, std::size_t from, std::size_t to, int mark)
{
    run.Defaults();
    run.line.KensaHm.clear();
    run.line.Tani.clear();
    std::string value, date, time, sentDate;
    bool badDate = false;
    for (std::size_t k = from; k < to; ++k) {
        const std::string& line = lines[k];
        if (line.find(':') == std::string::npos)
            continue;
        const std::vector<std::string> f = Split(line, ':');
        const std::string& key = f[0];
        const std::string part = f.size() > 1 ? f[1] : std::string();
        if (key == "ID") {
            run.SetPatientIdAsCut(part);
        } else if (key == "CRP") {
            value = RemoveAll(part, "mg/dl");
        } else if (key == "Range" && part.find('-') != std::string::npos) {
            const std::vector<std::string> r = Split(part, '-');
            run.line.KijyunFrom = Trim(r[0]);
            run.line.KijyunTo = Trim(r[1]);
        } else if (key == "Time") {
            time = Trim(RemoveAll(Trim(Trim(RemoveAll(Trim(line), "Time:")) + "00"), ":"));
        } else if (key == "Date") {
            date = Date(part);
            badDate = date.empty();
            sentDate = part;
        }
    }
    // A date line that is no month-day-year is no result of a day: the result is kept raw and
    // logged, never filed under the day it arrived.
    if (badDate) {
        std::string raw;
        for (std::size_t k = from; k < to; ++k)
            raw += lines[k] + "\r\n";
        run.Malformed(raw, "日付を読めません(Date): " + sentDate, false);
        return;
    }
    run.line.KentaiNo = "000000";
    if (date.empty()) {
        date = run.Ctx().Now().Ymd();
        time = "000000";
    }
    run.line.KensaYmd = date;
    run.line.KensaHm = time;
    if (!run.IsOpen())
        run.OpenResultFile();
    if (IsNumber(value))
        value = FormatKeepDecimals(value); // the mask counts the blanks as sent
    // A CRP line whose value part holds only blanks still goes over, with an empty result.
    if (!value.empty()) {
        run.line.KensaCd = "2900010";
        run.line.KensaName = "CRP";
        run.line.Tani = "mg/dL";
        run.line.KensaDt = FullWidthSigns(value);
        run.Sample(std::to_string(mark));
        run.WriteItem();
    }
}

} // namespace

void EurolyserCubeEdit(ParseRun& run)
{
    const std::vector<std::string>& lines = run.Input().records;
    for (std::size_t k = 0; k < lines.size(); ++k)
        run.RawSaveWithRunStamp(lines[k], static_cast<int>(k));
    // A reception normally holds one result. One sent within the quiet time after another begins
    // at its "ID" line: the result before it is whole once its own "ID" and "CRP" lines came, and
    // neither takes the other's patient, date or value. A reception of one result is one result
    // in whatever order its lines come, its "ID" line after its "CRP" line too.
    std::size_t from = 0;
    int mark = 0;
    bool crp = false, id = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find(':') == std::string::npos)
            continue;
        const std::string key = lines[k].substr(0, lines[k].find(':'));
        if (key == "ID" && crp && id) {
            CubeResult(run, lines, from, k, mark++);
            from = k;
            crp = false;
        }
        if (key == "ID")
            id = true;
        if (key == "CRP")
            crp = true;
    }
    CubeResult(run, lines, from, lines.size(), mark);
    if (run.IsOpen())
        run.HandOver();
}

std::string CleanId(const std::string& id)
{
    const std::string t = Trim(id);
    return t.empty() ? "0" : IsNumber(t) ? ShortestNumber(t) : t;
}

} // namespace qz::parsers::rapidtest
