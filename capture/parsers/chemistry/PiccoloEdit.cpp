// Abaxis Piccolo Xpress (1330) and Piccolo Classic (1780): printed reports read line by line, a
// date line, patient lines and the item lines of the results section.
#include "capture/common/BlockFile.h"
#include "capture/common/SafeName.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

struct Row {
    std::string name, value, flag, low, high, unit, ymd, hm, patient;
    int report = 0;  // which report of the reception the row belongs to
};

// "Patient ID:" of the printed report: a number in its shortest form; any other text is "0".
std::string ReportPatient(ParseRun& run, const std::string& cut)
{
    const std::string id = Trim(cut);
    run.line.KanjyaId = IsNumber(id) ? ShortestNumber(id) : "0";
    run.ApplyCommandLinePatient();
    return run.line.KanjyaId;
}

// HHMMSS of a report's 12-hour clock: hour and minute as two digits each (" 3" gives "03"), the
// hour turned by its AM/PM marker, seconds "00".
std::string ReportTime(const std::string& hour, const std::string& marker, const std::string& minute)
{
    return capture::ZeroPad(Hour24(Trim(hour), marker), 2) + capture::ZeroPad(Trim(minute), 2) + "00";
}

// The rows as lines: the H/L flag only for a "*"-marked measured value.
void WriteRows(ParseRun& run, const std::vector<Row>& rows, const char* const* names, std::size_t count,
               std::string_view prefix, bool xpress, bool handOver = true)
{
    run.Defaults();
    run.OpenResultFile();
    for (const Row& r : rows) {
        run.line.KensaName = r.name;
        run.line.Tani = r.unit;
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.KanjyaId = r.patient;
        run.line.KijyunFrom = r.low;
        run.line.KijyunTo = r.high;
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        run.line.KensaCd = CodeFromList(r.name, names, count, prefix, 10, true);
        const std::string value = FormatKeepDecimals(r.value);
        const std::optional<double> v = Measured(value);
        if (r.flag == "*" && v) {
            if (const auto low = Measured(r.low); low && *low > *v)
                run.line.IjyoFlg = "L";
            if (const auto high = Measured(r.high); high && *high < *v)
                run.line.IjyoFlg = "H";
        }
        if (xpress && (value.empty() || r.name == "QC" || r.name.rfind("HEM", 0) == 0))
            continue;
        run.line.KensaDt = FullWidthSigns(value);
        // Each report is a sample of its own, also two of one patient and day.
        run.Sample(std::to_string(r.report));
        run.WriteItem();
    }
    if (handOver)
        run.HandOver();
}

} // namespace

void PiccoloXpressEdit(ParseRun& run)
{
    static const char* const kNames[] = {"TP",   "ALB",  "TBIL", "DBIL", "AST", "ALT", "ALP",   "GGT",  "CK",
                                         "AMY",  "PHOS", "CHOL", "CHOL/HDL", "HDL", "LDL", "VLDL", "TRIG", "BUN",
                                         "CRE",  "UA",   "NA+",  "K+",   "CL-", "CA",  "MG",    "GLU",  "LDH",
                                         "tCO2", "CRP",  "BA",   "GLOB", "T4",  "eGFR"};
    const auto& lines = run.Input().records;
    std::vector<Row> rows;
    std::string ymd, hm, patient;
    bool items = false;
    int report = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        run.RawSave(line, static_cast<int>(n));
        Columns c(line);
        if (n + 1 == lines.size() && IsNumber(c.Mid(1, 4)) && CharLen(c.Mid(1, 4)) == 4) {
            // The instrument's error report ends the reception. Its own rows are dropped; a report
            // before it, ended by the error report's date line, is whole and goes over.
            std::vector<Row> before;
            for (const Row& r : rows)
                if (r.report < report)
                    before.push_back(r);
            if (!before.empty())
                WriteRows(run, before, kNames, std::size(kNames), "1330", true, false);
            run.Defaults();
            if (!run.IsOpen())
                run.OpenResultFile();
            run.WriteErrorLine("データエラー。ErrorCode= " + c.Mid(1, 4) + ":" + Trim(c.Mid(6, 25)));
            run.HandOver();
            return;
        }
        const std::string month = capture::MonthToNumber(c.Mid(4, 3));
        if (!Trim(month).empty() && items) {
            // A date line after the results is the head of the next report, sent within the quiet
            // time that ends a reception: no item line, and its results are its own, under the
            // patient its own patient line names (none before it). The command line's patient, where
            // it applies, names every report of the reception, as a patient line would give it.
            items = false;
            patient = run.CommandLinePatientApplies() ? run.Ctx().patientId : std::string();
            ++report;
        }
        if (!Trim(month).empty()) {
            ymd = capture::ZeroPad(Trim(c.Mid(8, 4)), 4) + month + capture::ZeroPad(Trim(c.Mid(1, 2)), 2);
            hm = ReportTime(c.Mid(23, 2), c.Mid(29, 2), c.Mid(26, 2));
        }
        if (c.Mid(1, 11) == "Patient ID:")
            patient = ReportPatient(run, c.Mid(12, 19));
        if (line.find("....") != std::string::npos)
            items = true;
        if (items && line.rfind("....", 0) != 0)
            rows.push_back({Trim(c.Mid(1, 6)), Trim(c.Mid(7, 5)), Trim(c.Mid(12, 2)), Trim(c.Mid(14, 5)),
                            Trim(c.Mid(20, 5)), Trim(c.Mid(26, 5)), ymd, hm, patient, report});
    }
    WriteRows(run, rows, kNames, std::size(kNames), "1330", true);
}

void PiccoloClassicEdit(ParseRun& run)
{
    static const char* const kNames[] = {"TP",  "ALB", "TBIL", "DBIL", "AST", "ALT", "ALP", "GGT",
                                         "CK",  "AMY", "PHOS", "CHOL", "LD",  "BUN", "CRE", "UA",
                                         "NA+", "K+",  "CL-",  "CA",   "MG",  "GLU", "tCO2"};
    std::vector<Row> rows;
    std::string ymd, hm, patient;
    bool dated = false, section = false;
    // Every line of the report is read, the last one received included.
    for (const Block& block : ReadBlocks(run, 0, run.Input().blockCount, "txt")) {
        for (const std::string& line : block.lines) {
            Columns c(line);
            if (!dated && (line.find("AM") != std::string::npos || line.find("PM") != std::string::npos)) {
                dated = true;
                ymd = "20" + RemoveAll(c.Mid(2, 8), "/");
                hm = ReportTime(c.Mid(20, 2), c.Mid(26, 2), c.Mid(23, 2));
            }
            if (line.find("PATIENT #:") != std::string::npos)
                patient = ReportPatient(run, c.Mid(12, 16));
            const bool dots = line.find("....") != std::string::npos;
            if (dots)
                section = true;
            else if (section && line.find("INST QC:") != std::string::npos)
                section = false;
            if (section && !dots && !Trim(c.Mid(1, 5)).empty()) {
                Row r{Trim(c.Mid(1, 5)), Trim(c.Mid(7, 4)), Trim(c.At(11)), "", "", Trim(c.Mid(23, 5)), ymd, hm, patient};
                const std::string range = c.Mid(13, 8);
                // The first two parts between dashes; a leading dash belongs to a negative lower limit.
                if (const std::size_t dash = range.find('-', 1); dash != std::string::npos) {
                    const std::size_t end = range.find('-', dash + 1);
                    r.low = Trim(range.substr(0, dash));
                    r.high = Trim(range.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1));
                }
                rows.push_back(std::move(r));
            }
        }
    }
    WriteRows(run, rows, kNames, std::size(kNames), "1780", false);
}

} // namespace qz::parsers::chemistry
