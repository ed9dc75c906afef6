#pragma once
// The labelled report a bone densitometer leaves beside its result lines in JyusinDataPath2:
// "MACHINE,<model>," and then one "label,value,unit" line per datum (CP932, CR LF). Every result
// line of the measurement carries the report's path in GazouFile.
//
// Usage:
//   MachineReport report(run, "DCS-600");   // names the report, writes nothing yet
//   run.line.GazouFile = report.PathText();
//   report.Item("年齢", "65", "歳");         // 年齢,65,歳
//   report.Write();                          // whole, once there is a measurement to report
//
// A report that is never written leaves no file: a reception without data gets no empty report.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/spirometer/SpiroReport.h"

#include <string>
#include <string_view>

namespace qz::parsers::bone {

class MachineReport {
public:
    MachineReport(ParseRun& run, std::string_view model);

    std::string PathText() const { return file_.PathText(); }
    // label + "," + value + "," + unit
    void Item(std::string_view label, std::string_view value, std::string_view unit = {});
    // A line of another shape.
    void Line(std::string_view line) { file_.Line(line); }
    bool Write() { return file_.Write(); }
    // Write for a serial reception: a report that cannot be written (reported) keeps the
    // reception raw whatever Log says and leaves its result file unfinished, so none of its lines
    // goes over without the report. False then, and the parser is done.
    bool WriteOrKeep() { return file_.WriteOrKeep(); }

private:
    spirometer::SideFile file_;
};

// The text the Benus densitometers write behind a judgement category on the report's "判定" line:
// 1 "(平均より多い),", 2 and 3 "(平均減),", 4 "(やや少なめ),", 5 "(少なめ・注意),", anything else
// (a text that is no number included) ",".
std::string BenusJudgementText(std::string_view category);

// The start of a serial reception: raw save, defaults (KensaYmd empty too) and a result file.
// An empty reception gets its no-data line handed over; false then, and the parser is done.
bool BeginReception(ParseRun& run);

// The five values of a measured site: item-name prefixes and the units the reports show.
inline constexpr const char* kSitePrefix[] = {"骨密度", "Z-", "Z%-", "T-", "T%-"};
inline constexpr const char* kSiteUnit[] = {"g/cm2", "SD", "%", "SD", "%"};
// A site value as the reports show it: the T-score (kind 3) as TScoreText, the others ShortNumber.
std::string SiteReportValue(int kind, std::string_view value);

// The message from its STX when one stands among the first 40 characters, else the whole record.
std::string FromStx(const std::string& record);

// The item code of an instrument's item number: "2180" and 10 give "2180010".
std::string ItemCode(const std::string& code, int number);

// Number forms of the densitometer reports.
// A number in its shortest single-precision text: +01.20 -> 1.2, -00.00 -> 0, 085 -> 85; a text
// that is no number is returned unchanged.
std::string ShortNumber(std::string_view s);
// A number as a whole number (halves to the even one): 065 -> 65; other text unchanged.
std::string WholeNumber(std::string_view s);
// The T-score as the reports show it: "-00.00" -> "-0.00", "+00.00" -> "+0.00", else ShortNumber.
std::string TScoreText(std::string_view s);
// The frame's value format: the decimals as sent, leading zeros gone, "<" ">" full width.
std::string FrameValue(std::string_view s);

} // namespace qz::parsers::bone
