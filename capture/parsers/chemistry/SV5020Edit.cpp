// ARKRAY Spotchem VIDAS SV-5020 (3070): one frame of keyed fields per test, each result frame in a
// result file of its own; the analyser's test code and name with "(定性)" or "(定量)".
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cstdio>

namespace qz::parsers::chemistry {

namespace {

// "d/m/yy" as YYYYMMDD; empty when the date has not its three parts of digits.
std::string DayMonthYear(const std::string& value)
{
    const std::vector<std::string> p = Split(value, '/');
    if (p.size() < 3 || !IsDigits(p[0]) || !IsDigits(p[1]) || !IsDigits(p[2]))
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "20%02d%02d%02d", std::stoi(Trim(p[2])) % 100, std::stoi(Trim(p[1])) % 100,
                  std::stoi(Trim(p[0])) % 100);
    return buf;
}

} // namespace

void SV5020Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    std::string testCode, testName;
    const auto& entries = run.Input().records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        run.RawSaveWithRunStamp(entries[k], static_cast<int>(k));
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.SetPatientId(""); // the command line's patient also for a result without "pi"
        std::string qualitative, quantitative, sentDate;
        bool badDate = false;
        for (const std::string& field : Split(entries[k], '|')) {
            const std::string key = Mid(field, 2, 2), value = Mid(field, 4);
            if (key == "pi") {
                run.SetPatientIdAsCut(value);
            } else if (key == "ci") {
                run.line.KentaiNo = value.empty() ? "000000" : SampleNo6(value);
            } else if (key == "rt") {
                testCode = value;
            } else if (key == "rn") {
                testName = value;
            } else if (key == "tt") {
                run.line.KensaHm = RemoveAll(value + "00", ":");
            } else if (key == "td") {
                run.line.KensaYmd = DayMonthYear(value);
                badDate = run.line.KensaYmd.empty();
                sentDate = value;
            } else if (key == "ql") {
                qualitative = value;
            } else if (key == "qn") {
                quantitative = value;
            }
        }
        if (qualitative.empty() && quantitative.empty())
            continue;
        run.OpenResultFile();
        // A result whose date cannot be read is no result: its entry goes to an error line of its
        // own, the other entries of the reception are kept.
        if (badDate) {
            run.Malformed(entries[k], "日付を読めません(td): " + sentDate);
            continue;
        }
        const std::pair<const std::string*, const char*> results[] = {{&qualitative, "(定性)"},
                                                                       {&quantitative, "(定量)"}};
        for (const auto& [result, suffix] : results) {
            if (result->empty())
                continue;
            const std::vector<std::string> parts = Split(*result, ' ');
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(Trim(parts[0])));
            run.line.Tani = parts.size() >= 2 ? Trim(parts[1]) : std::string();
            run.line.KensaName = testName + suffix;
            run.line.KensaCd = testCode + suffix;
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
