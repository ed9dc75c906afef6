#pragma once
// The one writer of result records: the line format that every capture program hands over.
//
// Usage:
//   ResultRecord r = NewResultRecord(ctx);     // entry key, code, instrument name, "HVM" filled in
//   r.kensaYmd = "20261215"; r.kensaHm = "140533";
//   r.kanjyaId = idFromInstrument;             // replaced by the command line's ID where it rules
//   r.kentaiNo = "12"; r.kensaCd = ctx.mcd + "010"; r.kensaName = "WBC"; r.kensaDt = "<0.3";
//   std::string line = FormatResultRecord(ctx, r);   // UTF-8, no line end; sets ctx.curKanjyaId
//   std::string err  = ErrorLine(ctx, "受信データなし。");
// Lines go into a result file through ResultFile.h (CP932, CR LF there).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/common/CaptureContext.h"

namespace qz::capture {

struct ResultRecord {
    std::string kensaYmd;       // 1  "YYYYMMDD" ("YYMMDD" is written as "20YYMMDD")
    std::string kensaHm;        // 2  "HHMMSS"; empty -> "000000" (unless timeAsGiven)
    std::string entryKey;       // 3
    std::string kanjyaId;       // 4  trimmed; empty -> "0"; digits lose their leading zeros
    std::string kensaKikiCd;    // 5
    std::string kensaKikiName;  // 6
    std::string kentaiNo;       // 7  empty -> "000000"; digits padded to six
    std::string kensaCd;        // 8
    std::string kensaName;      // 9
    std::string ijyoFlg;        // 10 "H", "L" or empty
    std::string kijyunFrom;     // 11
    std::string kijyunTo;       // 12
    std::string option;         // 13
    std::string kensaDt;        // 14 "<" and ">" written full width
    std::string tani;           // 15
    std::string kaisya;         // 16
    std::string gazouFile;      // 17
    std::string extra;          // 18
    std::string comment;        // 19
    // Fields 20 onwards (20 remark, 21-25 item texts, 26 rack position, 27-28); written only as far
    // as given.
    std::vector<std::string> more;
    // Field 2 as given, empty included, for the results that carry no time of their own where the
    // line shows none (instead of "000000").
    bool timeAsGiven = false;
};

// A record with the context's defaults: entry key, instrument code and name, source "HVM".
ResultRecord NewResultRecord(const CaptureContext& ctx);

// The patient ID a record carries: the command line's PatientId as given (trimmed) when the slot's
// IDEntry is "2" or PatientId is set, else the instrument's ID trimmed, "0" when empty, digits in
// number form.
std::string ChooseKanjyaId(const CaptureContext& ctx, std::string_view instrumentId);

// Number forms without floating point, so IDs of any length survive whole.
std::string KanjyaIdForm(std::string_view id);    // "00123" -> "123", "" -> "0", "A12" stays
std::string KentaiNoForm(std::string_view no);    // "12" -> "000012", "" -> "000000"
std::string KensaYmdForm(std::string_view ymd);   // "261215" -> "20261215"

// Makes a value safe for the comma-joined line: "," -> "，", CR and LF dropped.
std::string CleanField(std::string_view value);
// The same, appended to `out` (a line built field by field).
void AppendCleanField(std::string& out, std::string_view value);

// The fields of a line in file order, each made safe for the line (AppendCleanField), then `more`,
// joined by ",".
std::string JoinLineFields(std::span<const std::string* const> fields, const std::vector<std::string>& more);
// The same put at the end of `line` (a writer of many lines keeps one room for them); true when
// no field holds a comma or a control character (the line is its fields as they stand, and none
// needs a closer look).
bool AppendLineFields(std::string& line, std::span<const std::string* const> fields, const std::vector<std::string>& more);

// The record as its line shows it: field 4 chosen by ChooseKanjyaId, the forms above applied to
// fields 1, 2 and 7, "<" and ">" of field 14 written full width. Its fields are still to be made
// safe for the line (JoinLineFields), as FormatResultRecord does.
ResultRecord FormedRecord(const CaptureContext& ctx, const ResultRecord& record);

// Builds the line (without line end). Applies ChooseKanjyaId to field 4 and the forms above, and
// records the patient ID and entry key in ctx.curKanjyaId / ctx.curEntryKey for the log lines.
std::string FormatResultRecord(CaptureContext& ctx, const ResultRecord& record);

// "ERROR:<message>,<Mcd>,<slot Name>": replaces the result lines of an unusable reception.
// `beforeName` separates the instrument code from the slot's name ("," unless an instrument's
// line has its own).
std::string ErrorLine(const CaptureContext& ctx, std::string_view message, std::string_view beforeName = ",");

} // namespace qz::capture
