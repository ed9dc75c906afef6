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
#include "capture/common/RecordGate.h"
#include "capture/common/CheckedRecord.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/InputScope.h"
#include "capture/parsers/ParseReport.h"
#include "capture/parsers/ResultBatch.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::parsers {

using capture::CaptureContext;
using capture::RecordGate;

struct ImportMemory;
class ImportCycle;

// Where an input of the link folder lies while a reader holds it under a claimed name: the import
// cycle answers for the inputs it holds, and a run copies an input from there.
class HeldInputs {
public:
    virtual std::filesystem::path OnDisk(const std::filesystem::path& file) const = 0;

protected:
    ~HeldInputs() = default;
};

// What one reception left for the parser.
struct ParseInput {
    // Received records of the reception (JyusinRecordArray) or its received frames, as text;
    // element 0 first.
    std::vector<std::string> records;
    // Number of the last block file of the reception (JyusinBlockCount), for block-file parsers.
    int blockCount = 0;
    // The folder the receive routine wrote this reception's block files into; empty: the code's
    // usual folder "c<code without leading zeros>" in the data folder.
    std::filesystem::path folder;
    // Folder importers: what the polling ticks remember of the link folder (ImportCycle.h). Owned
    // by the caller for the life of the program; null when the call has no earlier tick.
    ImportMemory* importMemory = nullptr;
    // Receivers that keep a table of the reception's records (record code, block-file name, text),
    // in arrival order; empty for every other receiver.
    struct Row {
        std::string code, file, text;
    };
    std::vector<Row> rows;
    // A receiver that never answers keeps a reception with a damaged frame whole: why it is
    // damaged, for the parser to keep it raw with an ErrorLine; empty when every frame held.
    std::string frameFault;
    // Records of the reception holding a byte that is not Shift_JIS: their bytes as received and
    // why (CheckedRecord.h). The frame refuses each alone before the parser reads the records that
    // did decode; a parser that reads block files checks their lines itself, and the frame only
    // keeps these raw with the reception when it refuses it.
    using Undecoded = capture::UndecodedRecord;
    std::vector<Undecoded> undecoded;
    // Where AddCheckedRecord stands in the reception's structure (what a refused record takes).
    RecordGate gate;
    // The parser reads the reception's block files, not `records` (set by links whose parser is not
    // in Ostrel's table; for Ostrel's own the table says).
    bool readsBlocks = false;
    // The receiver kept the LFs that stood inside its E1381 frames' records (WithFramedLineFeeds):
    // the block reading keeps each where it stood, in its record, rather than ending a line there.
    bool framedLineFeeds = false;
    // The acknowledged samples of a transmission that a stop, a lost port, the time-out or a new
    // ENQ cut short: the records end with the last complete sample, without the terminator record
    // that the instrument never sent.
    bool cutShort = false;
    // The resend of a cut transmission, read whole: the result lines the cut handed over are
    // withheld; and a cut's own lines, remembered once handed over (capture::CutLines).
    capture::CutLines cutLines;
};

// One received piece (a record, a frame, or a message of records) for the parser, every byte
// checked, each record of it through the reception's gate: a record that is not Shift_JIS goes to
// `input.undecoded` with its bytes, and so do the records that hang on it, raw with it (the parse
// refuses it alone); the records that remain go to `input.records`, never one with a byte guessed.
// A piece whose bad line is no record is refused whole, as is a piece of which no record remains.
void AddCheckedRecord(ParseInput& input, std::string_view bytes);
// One received XML document for the parser, decoded whole as its byte-order mark or declaration
// says (UTF-8 when it has neither, XML's own rule), every byte checked: a document whose bytes are
// not of that encoding, or that names one no converter knows, goes to `input.undecoded` whole with
// why (the parse refuses it alone).
void AddCheckedDocument(ParseInput& input, std::string_view bytes);

// The 19 fields of a result line, in file order.
struct CurrentLine {
    std::string KensaYmd, KensaHm, EntryKey, KanjyaId, KensaKikiCd, KensaKikiName, KentaiNo,
        KensaCd, KensaName, IjyoFlg, KijyunFrom, KijyunTo, Option, KensaDt, Tani, Kaisya,
        GazouFile, Extra, Comment;
    // Fields 20 onwards (20 remark, 21-25 item texts, 26 rack position), written only as far as
    // given: a parser that writes field 20 empty sets one empty element.
    std::vector<std::string> More;
};

class ParseRun : private BatchOwner {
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
    // The same under the run's one stamp (Stamp()), for receptions whose texts are saved together.
    void RawSaveWithRunStamp(const std::string& text, int number);
    // Where an input's number stands in the name of its raw copy: after "_" alone
    // ("<stamp>_0003"), or at the end of the stamp as well ("<stamp>0003_0003"), as the
    // laboratory and outside-lab folder imports name their copies; or after a stamp that ends in
    // "0000" ("<stamp>0000_0003").
    enum class RawNumber { AfterStamp, InStampToo, AfterZeroStamp };
    // Raw copy of an input file (a block file, a link-folder file) under its number ("0000") and
    // `extension`, with the one time stamp of the run (the slot's Log decides).
    void RawSaveFile(const std::filesystem::path& file, int number, std::string_view extension,
                     RawNumber where = RawNumber::AfterStamp);
    // Raw save kept whatever Log says, under the run's one stamp: the input could not be read as the
    // instrument's format.
    void KeepRaw(const std::string& text, int number = 1);
    // Defaults of every field but KensaYmd (and the fields a parser sets again afterwards).
    void Defaults();
    // Defaults, keeping the KensaHm, KentaiNo and KanjyaId that the parser cut before.
    void DefaultsKeepHeader();
    // Starts a result file and names it in the work folder at once, so that a side file named
    // afterwards carries the later number. A reception may write several: a file still open is
    // kept, whole, to be handed over with the others by HandOver.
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
    // Sets EntryKey and writes the current line with `kikiName` as field 6. The main program files
    // a result file as one sample, under its first line's patient and date, and stores nothing but
    // the error line of a file that has one: a line of another sample than the open file's, or
    // after an error line, starts a file of its own, so no two samples ever share a file. Another
    // sample is another patient or date, or another Sample mark. A line with a field wider than
    // the database holds is refused alone (the reception kept raw, one error line).
    void WriteItem(const std::string& kikiName);
    void WriteItem() { WriteItem(Name()); }
    // Names the sample the lines written next belong to, for a reception of several samples whose
    // records say which results make one (the order record they follow, counted from the
    // reception's start; a sample number): the line fields alone cannot, since the results of one
    // sample may each carry their own time or order number, and two samples of one patient may
    // carry the same. A line under another mark than the open file's starts a file of its own.
    void Sample(std::string mark) { sampleMark_ = std::move(mark); }
    // "ERROR:" + message + "," + code + `beforeName` + Name, then `tail` (e.g. "," + the missing
    // file).
    void WriteErrorLine(const std::string& message, const std::string& tail = {}, std::string_view beforeName = ",");
    void NoData() { WriteErrorLine("受信データなし。"); }
    // An empty record: the no-data line is written and handed over; true when that ended the run.
    bool EndIfNoData(const std::string& record);
    // A reception that is not in the instrument's format: its raw text kept, the failure logged
    // and an ErrorLine written (not for a parser whose instrument has no error line). The program
    // goes on with the next reception.
    void Malformed(const std::string& raw, const std::string& reason, bool errorLine = true);
    // The same for a record whose bytes are no text of its code (or are cut at byte columns): they
    // are kept as they came.
    void MalformedBytes(std::string_view bytes, const std::string& reason, bool errorLine = true);
    // The whole reception kept raw whatever Log says (once a run): each received record or row, or
    // each block file as it was received.
    void KeepReception() override;
    // Whether this run saved the reception (or any of its texts) raw.
    bool RawKept() const { return !rawSaved_.empty() || receptionKept_; }
    // One line of an input of independent samples that cannot be taken: its text kept raw, the
    // failure logged and an error line in a file of its own, also beside another refused line; the
    // lines around it go over as usual.
    void RefusedLine(const std::string& raw, const std::string& reason);
    // One record of the reception that cannot be read: it alone is refused. The reception is kept
    // raw, the failure logged and an error line written (in a file of its own when the open one
    // holds results); the records around it go over as usual.
    void Refused(const std::string& reason);
    // The next line of the reception, read with every byte checked through the reception's gate:
    // its text; nothing when it cannot be read (refused as Refused says, the reason naming the byte)
    // or when it hangs on a refused record (the reception is kept raw by that refusal, and nothing
    // of that record's sample is read under another or a default patient).
    std::optional<std::string> CheckedLine(std::string_view bytes);
    // Refuses each record of the reception that did not decode (ParseInput::undecoded): its bytes
    // kept raw, then Refused with its reason.
    void RefuseUndecoded();
    // Lines CheckedLine has not given so far (refused, or taken with a refused record): a record
    // waiting for its next frame knows by it that a line between was dropped.
    std::size_t LinesDropped() const { return linesDropped_; }
    // A record that never got its end (a continuation that never came): kept raw with a log line,
    // and nothing of it is read as a result.
    void Unfinished(const std::string& text);
    // A record the parser passes over without a result (a kind it does not know, too short for
    // what it reads, naming no test): kept raw whatever Log says, with a log line, while the
    // reception's other records are read.
    void KeepUnread(const std::string& record);
    std::size_t LinesInFile() const { return batch_.OpenLines(); }
    // A cut's result lines, once the run handed them over: remembered under the cut's identity, for
    // its resend to withhold (RunRoutine calls it when the routine has returned).
    void RememberCutLines();
    // A result file started and not yet handed over: its name in the work folder and its lines.
    using PendingFile = parsers::PendingFile;
    // The files the next HandOver takes, in the order they were started.
    std::vector<PendingFile> PendingFiles() const;
    // Their names in the work folder only (empty for a file not yet named), without a copy of
    // their lines, which may be many; as text, since a large input has thousands.
    std::vector<std::string> PendingWorkNames() const;
    // Whether any of them holds a line (a result or an error line).
    bool AnyLinePending() const;
    // After a failure inside the parser: the lines so far stay in the work folder, marked unfinished
    // so that they are never handed over (the start-up recovery moves them aside).
    void KeepUnfinished();
    // Closes the files of the reception: writes them all, makes them durable together (with the
    // files given to SyncWith), hands each over (or deletes an empty one as `empty` says) with its
    // closing log line, and makes the hand-over folder durable, before the caller removes the
    // source or answers the instrument.
    void HandOver(EmptyFile empty);
    // The same with the rule of the routine's row in the parser table (HandOver when it has none).
    void HandOver() { HandOver(emptyRule_); }
    // The same in two steps: every file is written into the work folder first, and `beforeMove`
    // is given their work paths before any of them goes over. When a file cannot be written or
    // `beforeMove` says no, the files written are removed again and none goes over (the caller
    // keeps the input they came from). `beforeMove` is not asked when the run has no file.
    // `written` may be taken for the call (swapped into a note of them) and is given back as it was.
    using BeforeMove = parsers::BeforeMove;
    void HandOver(EmptyFile empty, const BeforeMove& beforeMove);
    // After the routine: the error files of refusals that the routine left (it ended before its
    // hand-over, having found nothing else to read) go over all the same, with whatever else the run
    // still holds.
    void HandOverRefusals();
    // The files of the run not handed over yet are dropped unwritten (their input stays and gives
    // them again), and what the run did for them outside its result files is taken back.
    void DiscardFiles();
    // How to take back a step made for the run's files outside them (an attachment moved out of the
    // link folder), should the files not go over and their input be read again: then the same step
    // is made again. Forgotten once the files went over.
    void UndoIfDropped(std::function<void()> undo) { batch_.UndoIfDropped(std::move(undo)); }
    // A file the run made for its result files outside them (an attachment copied out of the link
    // folder): made durable with them at the next hand-over, before their input may go.
    void SyncWith(const std::filesystem::path& file) { batch_.SyncWith(file); }
    // A file of the link folder that goes with the input at hand (an attachment copied beside the
    // results): it leaves the link folder with the input, in the step a restart finishes
    // (ImportCycle::RemoveWith), for readers that have no hold of the cycle.
    void LeavesWithInput(const std::filesystem::path& file) { leavingWith_.push_back(file); }
    std::vector<std::filesystem::path> TakeLeavingWith() { return std::exchange(leavingWith_, {}); }
    // The folder-import cycle the run is in (set by the cycle while it lasts), for the units of an
    // importer that take an input's attachments; null outside one.
    ImportCycle* Cycle() const { return cycle_; }
    // The cycle sets itself, and where its inputs lie, for as long as it lasts.
    ImportCycle* SwapCycle(ImportCycle* cycle, const HeldInputs* held)
    {
        held_ = held;
        return std::exchange(cycle_, cycle);
    }
    void SetEmptyRule(EmptyFile rule) { emptyRule_ = rule; }
    // Importers whose whole pass ends with one closing line of their own: the files of the run are
    // handed over without a "出力完了(Write) -- " line each (an empty one deleted is still said).
    void CloseFilesQuietly() { batch_.Quietly(); }
    // Receivers that acknowledge each message once its results are durable and hand them over at
    // a later message of the exchange: every hand-over of the run writes its files into the work
    // folder and makes them durable there, whole or not at all, and leaves them there, named in
    // the report (ParseReport::inWork); nothing goes over and no closing line is said. Files that
    // could not all be made durable are removed again, the run reported as not kept.
    void KeepFilesInWork() { batch_.InWork(); }
    // That closing line, "出力完了(Write) -- " with the patient ID and entry key the line fields
    // hold; not written after a failed hand-over (of the input at hand, while one is open), whose
    // own line told what was not kept.
    // `Nothing::SaidEmpty`: a routine whose one (possibly empty) result file always goes over
    // says "Size=0のため出力なし -- " instead when nothing went over, since no empty result does.
    enum class Nothing { SaidWritten, SaidEmpty };
    void ClosingLine(Nothing nothing = Nothing::SaidWritten);
    // Parsers that close every file with its own line, each naming what the line fields hold when
    // the whole reading has ended (the last row's patient), not the file's own last line: the files
    // go over as usual and their closing lines are said together when the run ends.
    void NameClosingLinesAtEnd() { batch_.NamesAtEnd(); }
    // Says the closing lines held back so far, with the patient ID and entry key the line fields
    // hold now (RunParser calls it when the routine has returned).
    void SayClosingLines();
    // Block file n of the reception: "<prefix>_<n>.txt" in its folder, the prefix being the
    // folder's name up to its first "_" ("c1620_2" -> "c1620").
    std::filesystem::path BlockFile(int n) const;
    std::filesystem::path BlockFolder() const;
    // The time stamp of the run's raw saves ("YYYYMMDDHHMMSS"), taken at its first use.
    const std::string& Stamp();
    // A log line: prefix + code + "-" + KanjyaId + "-" + EntryKey + ":" + time, to the pane and
    // the capture log.
    void LogLine(const std::string& prefix);
    // Separate texts for the pane and the capture log, without the usual tail.
    void LogTexts(const std::string& pane, const std::string& captureLog);

    ParseReport& Report()
    {
        batch_.ReportHandedOver();
        return report_;
    }
    // Something the reception gave could not be kept (a side file, an attachment, a file's
    // hand-over): the report says so, with `failure` when given, and the input at hand failed.
    void Fail() override;
    void Fail(std::string failure);
    // The same for its results themselves (a result file not written or not handed over): they
    // must not be taken as received.
    void ResultsNotKept(std::string failure) override;
    // Whether the input at hand failed; outside any input, whether the run did.
    bool InputFailed() const { return scope_ ? scope_->Failed() : report_.failed; }
    // Where an InputScope opens the input at hand for the run.
    InputScope::Slot& InputSlot() { return scope_; }
    // How many error lines the run wrote, and how many empty result files it did not hand over:
    // a unit (one record, one hand-over) tells what it gave by the counts before and after it.
    int ErrorLines() const { return errorLines_; }
    int EmptiesNotHandedOver() const { return emptiesNotHandedOver_; }

private:
    // What the batch of result files tells the run (BatchOwner).
    bool Stopping() const override;
    void LogFieldsOf(const std::string& kanjyaId, const std::string& entryKey) override;
    void SyncLogFields();
    // KeepRawBytes under the run's code, noted in the report.
    void KeepBytes(std::string_view bytes, std::string_view stamp, int number);
    // Takes the open file to the finished ones (none open afterwards).
    void CloseOpen();
    std::vector<std::filesystem::path> leavingWith_;
    ImportCycle* cycle_ = nullptr;
    const HeldInputs* held_ = nullptr;
    InputScope* scope_ = nullptr; // the input at hand
    int errorLines_ = 0;
    int emptiesNotHandedOver_ = 0;
    void EmptyNotHandedOver() override;

    CaptureContext ctx_;
    const ParseInput& input_;
    std::string code_;
    ParseReport report_;
    ResultBatch batch_{ctx_, report_, *this}; // the run's result files
    // Result lines and error lines in the open file: never both, since the main program stores
    // nothing of a file but its error line.
    std::size_t openResults_ = 0, openErrors_ = 0;
    // What tells one sample from another: its patient and date and the parser's mark.
    struct SampleKey {
        std::string patient, date, mark;
        bool operator==(const SampleKey&) const = default;
    };
    SampleKey LineSample() const;
    bool LineOfOpenSample() const; // LineSample() == openSample_, without making the key
    std::string lineText_;           // the line being written, its room kept from line to line
    SampleKey openSample_;   // of the open file's result lines
    std::string sampleMark_; // the parser's mark for the lines written next
    bool tooWide_ = false; // a line too wide for the database was refused (said once a run)
    bool controlChar_ = false; // a line with a control character was refused (said once a run)
    int refusals_ = 0;     // records refused in this run
    RecordGate gate_;      // the reception's lines read through CheckedLine
    std::size_t linesDropped_ = 0;
    // Each result line's text (without its entry key) and how often it came in this run, and what
    // stands for each in the slot's memory under the cut this run is (ParseInput::cutLines).
    std::map<std::string, int, std::less<>> cutLineCounts_;
    std::vector<std::string> cutLinesHanded_;
    // True when the line is one that the cut this reception is the resend of handed over already.
    bool HandedOverByCut();
    // An error line in a file of its own when the open file holds any line (`own`), else when it
    // holds results.
    void PutErrorLine(std::string text, bool own);
    bool receptionKept_ = false;
    bool undecodedKept_ = false;  // the undecoded records were kept raw by RefuseUndecoded
    std::pair<std::string, std::string> fileIds_; // patient ID and entry key of the last line written
    bool open_ = false;
    std::string stamp_;
    EmptyFile emptyRule_ = EmptyFile::HandOver;
    std::vector<std::string> rawSaved_; // texts this run saved raw already: kept once, not again
};

// Block file n in `folder`: "<prefix>_<n>.txt", the prefix being the folder's name up to its first
// "_" ("c1620_2" -> "c1620").
std::filesystem::path BlockFileIn(const std::filesystem::path& folder, int n);

// A parser routine: reads the run's input, writes through the run.
using ParserRoutine = void (*)(ParseRun&);

// What a routine's registration tells the frame about it (a routine run unregistered has none).
struct RoutineRules {
    std::optional<EmptyFile> empty; // what becomes of a result file without lines
    bool readsBlocks = false;       // it reads the reception's block files, records that did not
                                    // decode among them
    bool keepsFilesInWork = false;  // its files stay in the work folder (ParseRun::KeepFilesInWork)
};

// Runs one parser for one reception in a fresh run on a copy of `ctx`. A failure inside the parser
// is logged ("処理エラー") and reported, a failed database look-up as not kept; it never leaves the
// parser as an exception, so the capture program waits for the next reception. A registered
// routine is run through RunParser (registry/ParserTable.h), which gives its rules.
ParseReport RunRoutine(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input,
                       const RoutineRules& rules);

// Joins the 19 fields into one result line as the instrument's parser left them; "," and line
// breaks inside a field cannot split it.
std::string JoinResultLine(const CurrentLine& line);

// The line of a record made by the shared record writer (capture/common/ResultRecord.h), with its
// forms applied (FormedRecord): the patient ID the command line chooses, the date, time and sample
// number forms, the value's "<" and ">" in full width. Written through WriteItem, it gives the bytes
// FormatResultRecord gives.
CurrentLine LineOfRecord(const CaptureContext& ctx, const capture::ResultRecord& record);

} // namespace qz::parsers
