#pragma once
// The frame every instrument parser of Ostrel runs in. One ParseRun is made for each reception:
// it holds its own copy of the capture context, the line being built, the lines of the result
// file and what the reception handed over, so nothing of one reception can reach the next. A
// parser routine reads its input from the run, fills `line`, calls WriteItem per result and ends
// with HandOver.
//
// Result files, their names, the logs and the raw saves are the shared capture routines'
// (capture/common); the frame only decides when each is used.
#include "capture/common/CaptureContext.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers {

using capture::CaptureContext;

// What one reception left for the parser.
struct ParseInput {
    // Received records of the reception (JyusinRecordArray) or its received frames, as text;
    // element 0 first.
    std::vector<std::string> records;
    // Number of the last block file of the reception (JyusinBlockCount), for block-file parsers.
    int blockCount = 0;
};

// The 19 fields of a result line, in file order.
struct CurrentLine {
    std::string KensaYmd, KensaHm, EntryKey, KanjyaId, KensaKikiCd, KensaKikiName, KentaiNo,
        KensaCd, KensaName, IjyoFlg, KijyunFrom, KijyunTo, Option, KensaDt, Tani, Kaisya,
        GazouFile, Extra, Comment;
};

// What became of a reception, for the caller and the tests.
struct ParseReport {
    std::vector<std::filesystem::path> handedOver; // result files moved into the hand-over folder
    int resultLines = 0;                          // result lines written (ErrorLines not counted)
    bool errorLine = false;                       // an ErrorLine was written
    bool deletedEmpty = false;                    // an empty result file was deleted
    bool failed = false;                          // a file could not be written or moved
    std::string failure;
};

// What happens to a result file without any line at hand-over.
enum class EmptyFile { HandOver, Delete };

class ParseRun {
public:
    ParseRun(const CaptureContext& ctx, const ParseInput& input);

    CaptureContext& Ctx() { return ctx_; }
    const CaptureContext& Ctx() const { return ctx_; }
    const ParseInput& Input() const { return input_; }
    // Received record n; empty when the reception has none.
    const std::string& Record(std::size_t n = 0) const;
    // The instrument code as four digits.
    const std::string& Code() const { return code_; }
    const std::string& Name() const { return ctx_.settings.name; }
    // The slot's CrpName, or Name when CrpName is empty.
    const std::string& CrpName() const;

    CurrentLine line;

    // Raw save of a received text with the time of the call (the slot's Log decides).
    void RawSave(const std::string& text, int number = 1);
    // Raw save kept whatever Log says: the input could not be read as the instrument's format.
    void KeepRaw(const std::string& text, int number = 1);
    // Defaults of every field but KensaYmd (and the fields a parser sets again afterwards).
    void Defaults();
    // Defaults, keeping the KensaHm, KentaiNo and KanjyaId that the parser cut before.
    void DefaultsKeepHeader();
    // Starts the result file of the reception.
    void OpenResultFile();
    bool IsOpen() const { return open_; }
    // Patient ID from the record: trimmed, empty -> "0", a number in its shortest form; then the
    // command-line replacement.
    void SetPatientId(const std::string& cut);
    // Patient ID kept as cut (not trimmed): empty -> "0", a number (blanks around allowed) in its
    // shortest form, other text unchanged with its blanks; then the command-line replacement.
    void SetPatientIdAsCut(const std::string& cut);
    // The command-line replacement alone (IDEntry "2" or a command-line patient ID).
    void ApplyCommandLinePatient();
    bool CommandLinePatientApplies() const;
    // Sets EntryKey and writes the current line with `kikiName` as field 6.
    void WriteItem(const std::string& kikiName);
    void WriteItem() { WriteItem(Name()); }
    // "ERROR:" + message + "," + code + "," + Name.
    void WriteErrorLine(const std::string& message);
    void NoData() { WriteErrorLine("受信データなし。"); }
    // A reception that is not in the instrument's format: its raw text kept, the failure logged
    // and an ErrorLine written. The program goes on with the next reception.
    void Malformed(const std::string& raw, const std::string& reason);
    std::size_t LinesInFile() const { return lines_.size(); }
    // After a failure inside the parser: the lines so far stay in the work folder, not handed over.
    void KeepUnfinished();
    // Closes the file: hands it over (or deletes an empty one) and writes the closing log line.
    void HandOver(EmptyFile empty = EmptyFile::HandOver);
    // A log line: prefix + code + "-" + KanjyaId + "-" + EntryKey + ":" + time, to the pane and
    // the capture log.
    void LogLine(const std::string& prefix);
    // Separate texts for the pane and the capture log, without the usual tail.
    void LogTexts(const std::string& pane, const std::string& captureLog);

    ParseReport& Report() { return report_; }

private:
    void SyncLogFields();

    CaptureContext ctx_;
    const ParseInput& input_;
    std::string code_;
    std::vector<std::string> lines_;
    bool open_ = false;
    ParseReport report_;
};

// A parser routine: reads the run's input, writes through the run.
using ParserRoutine = void (*)(ParseRun&);

// Runs one parser for one reception in a fresh run on a copy of `ctx`. An unexpected failure inside
// the parser is logged as an abnormal end and reported; it never leaves the parser as an exception,
// so the capture program waits for the next reception.
ParseReport RunParser(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input);

// Joins the 19 fields into one result line as the instrument's parser left them; "," and line
// breaks inside a field cannot split it.
std::string JoinResultLine(const CurrentLine& line);

} // namespace qz::parsers
