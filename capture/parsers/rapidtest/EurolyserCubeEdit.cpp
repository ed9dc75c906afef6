// Eurolyser CUBE (2900): "key:value" lines of one reception; one CRP result with its range.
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

} // namespace

void EurolyserCubeEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaHm.clear();
    run.line.Tani.clear();
    std::string value, date, time, sentDate;
    bool badDate = false;
    const std::vector<std::string>& lines = run.Input().records;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        run.RawSaveWithRunStamp(line, static_cast<int>(k));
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
    // A date line that is no month-day-year is no result of a day: the reception is kept raw and
    // logged, never filed under the day it arrived.
    if (badDate) {
        std::string raw;
        for (const std::string& l : lines)
            raw += l + "\r\n";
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
    run.OpenResultFile();
    if (IsNumber(value))
        value = FormatKeepDecimals(value); // the mask counts the blanks as sent
    // A CRP line whose value part holds only blanks still goes over, with an empty result.
    if (!value.empty()) {
        run.line.KensaCd = "2900010";
        run.line.KensaName = "CRP";
        run.line.Tani = "mg/dL";
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

std::string CleanId(const std::string& id)
{
    const std::string t = Trim(id);
    return t.empty() ? "0" : IsNumber(t) ? ShortestNumber(t) : t;
}

} // namespace qz::parsers::rapidtest
