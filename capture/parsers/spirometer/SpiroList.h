#pragma once
// The control-list spirometers (SP-370, SP-390Rhino, and the SP-390 on the network): a control
// block lists the blocks of an examination; a subject block of keyword records, comment blocks,
// measurement tables of seven-value groups and binary VC and FVC curves (before and after
// medication) follow it. The records are read here once; what differs between the instruments is
// a switch of ListInstrument or of the record functions.
//
// Usage, a serial instrument whose receive routine left block files:
//   ListReceptionEdit(run, kSomeInstrument);
// A caller that holds the records as texts (network) cuts the fields itself and calls
//   KeywordRecords(run, side, fields, options, subject, skip);
//   MeasurementRecords(run, side, fields, subject, skip);
#include "capture/parsers/spirometer/SpiroReport.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::spirometer {

// The keyword records of a subject block; `withBpHpa` adds the "BP_hPa" record.
std::span<const KeywordRow> ListKeywords(bool withBpHpa);

struct KeywordOptions {
    std::span<const KeywordRow> keywords;
    bool lageLine = false;  // a "LAGE" record writes its keyword line (otherwise it writes nothing)
    // A "GENDER" value that is no number leaves the held sex code as it was (otherwise it empties it).
    bool genderTextKeepsSex = false;
};

// What the subject block leaves for the measurement tables of the same examination.
struct ListSubject {
    std::string sex;     // "1", "2" or empty
    std::string height;  // the numeric part of HEIGHT
};

// A part of a block that could not be used ("HEIGHT 値なし", "測定値不足"): the caller logs it and
// keeps the raw data; the records go on.
using SkipPart = std::function<void(const std::string& what)>;

// The keyword records of a subject block's fields (TabCommaFields, untrimmed): their report lines
// (MACHINE and IDNO. written with DATE), the patient ID, date and time of the run's line, the sex
// and height of `subject`. A keyword without its two fields behind it is skipped.
void KeywordRecords(ParseRun& run, SideFile& side, const std::vector<std::string>& fields,
                    const KeywordOptions& options, ListSubject& subject, const SkipPart& skip);

// The seven-value groups of a measurement table's fields: one report line per group, the result
// lines of the groups the item table knows (with lung age and V50/V25), and the lung-age report
// lines after the last group. A group short of its fields ends the table.
void MeasurementRecords(ParseRun& run, SideFile& side, const std::vector<std::string>& fields,
                        const ListSubject& subject, const SkipPart& skip);

// The curve blocks and their report sections.
struct ListCurveKind {
    std::string_view number;
    bool fvc;
    std::string_view start, end;
};
// nullptr for a block that is no curve.
const ListCurveKind* ListCurveKindOf(std::string_view number);
// The points of a curve block's section.
std::vector<CurvePoint> ListCurvePoints(const ListCurveKind& kind, const ListCurve& curve);

// A byte dump: one line per byte, two upper-case hexadecimal digits, CR LF.
std::string HexDumpText(std::string_view bytes);

// One serial instrument of the family.
struct ListInstrument {
    std::string_view prefix;  // "c1150": the block folder and the names of its files
    KeywordOptions keywords;
    bool lungAgeComment = false;  // block "0106" is the comment 肺年齢コメント
    bool fvcHexDump = false;      // FVC blocks also dumped into "<prefix>_Hakei_<number>.txt"
    // An examination without its subject block is refused with an error line; a block listed
    // before the subject block is skipped.
    bool subjectFirst = false;
};

// One reception: the control block's list in order, one result file and one report.
void ListReceptionEdit(ParseRun& run, const ListInstrument& instrument);

} // namespace qz::parsers::spirometer
