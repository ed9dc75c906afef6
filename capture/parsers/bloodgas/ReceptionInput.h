#pragma once
// What one reception gives the blood gas, coagulation and haematology parsers: ASTM records from
// its block files or its received frames (anything in front of a frame's STX, the checksum of the
// frame before when the receive stage cut the read at ETX, is dropped, and a record sent over
// several frames is joined again), the result rows gathered from them, and link-folder files.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qz::parsers {

// Block files from..to that exist, each handed to the raw save with its number and `extension`
// (an empty extension saves nothing).
std::vector<AstmRecord> BlockRecords(ParseRun& run, int from, int to, std::string_view extension);

// The received frames (ParseInput::records), each saved raw under its number with the run's stamp.
std::vector<AstmRecord> FrameRecords(ParseRun& run);

// Raw save of received frame `number` with the run's one stamp (the slot's Log decides).
void SaveFrame(ParseRun& run, const std::string& frame, int number);

// Feeds one physical line (a frame as read) to the assembler; true when a record is complete.
bool FeedFrameLine(AstmAssembler& assembler, const std::string& line, AstmRecord& record);

// One result record as the ASTM parsers gather it before writing.
struct ResultRow {
    std::string name, value, unit, flag, ymd, hm, patient, sample;
    std::string kind; // the sample's kind (quality control, calibration) where the analyser says it
    int order = 0;    // its sample, where the reception says (SampleMarks)
};

// The patient of results that come before any patient record: none, or the command line's when it
// replaces every patient. The line's KanjyaId, which the log lines name, is left at "0" for none.
std::string PatientBeforeRecords(ParseRun& run);

// A patient ID kept as sent (trimmed, no number form), or the command line's when it replaces
// every patient.
std::string PatientAsSent(ParseRun& run, const std::string& field);

// Field 8 of an order record (collection date and time): its first 8 characters the date, its
// last 6 the time; both left as they were when the record has no field 8.
void OrderDateTime(const AstmRecord& order, std::string& ymd, std::string& hm);

// Component 4 of a result record's test field; a record without it is refused (kept raw, logged,
// an error line of its own) and gives nothing, so its value is never filed under the name of the
// result before it.
std::optional<std::string> TestName(ParseRun& run, const AstmRecord& result);

// The Radiometer-style flag table: H, L, out of range (<, >) and critical (LL, HH).
std::span<const chemistry::FlagRow> RangeAndCriticalFlags();

// Name, unit, date, time, patient and sample number (six digits when it is a number, empty kept)
// of the row into the line.
void RowIntoLine(ParseRun& run, const ResultRow& row);

// A ready link-folder file as text, every byte checked as CP932. False when it cannot be read
// (logged; it stays for a later tick) or holds bytes that are not CP932 text (set aside to
// Quarantine with the reason, never read as a guess).
bool ReadLinkFile(ImportCycle& cycle, const std::filesystem::path& file, std::string& text);

} // namespace qz::parsers
