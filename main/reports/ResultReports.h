#pragma once
// The print button's two result reports: the results of the selected patients (or patient-date
// pairs) within a period, gathered per patient and examination date into a report table and
// handed to their filler. Tables grow with the selection; nothing is cut at a fixed count.
#include <string>
#include <utility>
#include <vector>

#include "main/reports/ReportContext.h"
#include "main/send/values/SendTables.h"

namespace qz::sql {
class Database;
}

namespace qz::reports {

// What the gatherers read besides the database: the reference master and its unknown-sex rule
// (key KijyunInit "1"), and the print mode (key PrintMode) that selects the report.
struct ResultSources {
    qz::sql::Database* db = nullptr;
    const qz::send::Table* kijyun = nullptr;
    bool femaleForUnknown = false;
    std::string printMode;
};

using PatientDate = std::pair<std::string, std::string>;  // patient ID, "YYYYMMDD"

// The biochemistry report's table for the patients `ids` between `from` and `to` ("YYYYMMDD" or
// "YYYY/MM/DD", both included): one report per patient and date in order of ID and date.
ReportTable GatherPeriodReport(const ResultSources& src, std::string from, std::string to,
                               const std::vector<std::string>& ids);
// Print mode "3": gathers and prints the biochemistry report. Nothing to print is success with
// nothing printed.
ReportResult ExlOutKikan(const ReportContext& ctx, const ResultSources& src, const std::string& from,
                         const std::string& to, const std::vector<std::string>& ids);

// The test report's table for the selected (patient ID, date) pairs that lie in the period.
ReportTable GatherTestReport(const ResultSources& src, std::string from, std::string to,
                             const std::vector<PatientDate>& selected);
// Print mode "4": gathers and prints the test report, one printout per report.
ReportResult ExlOutTrend(const ReportContext& ctx, const ResultSources& src, const std::string& from,
                         const std::string& to, const std::vector<PatientDate>& selected);

} // namespace qz::reports
