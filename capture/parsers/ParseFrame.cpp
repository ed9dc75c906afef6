#include "capture/parsers/ParseFrame.h"
#include "capture/common/ProcessNames.h"
#include "capture/parsers/HeaderLineTable.h"
#include "capture/parsers/ResultBounds.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/ValueRules.h"
#include "capture/common/BlockFile.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/ByteScan.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qz::parsers {

namespace {

const std::string kEmpty;

int CodeNumber(const std::string& code) { return std::atoi(code.c_str()); }

// The 19 fields of a line in file order.
std::array<const std::string*, 19> Fields(const CurrentLine& l)
{
    return {&l.KensaYmd, &l.KensaHm, &l.EntryKey, &l.KanjyaId, &l.KensaKikiCd, &l.KensaKikiName, &l.KentaiNo,
            &l.KensaCd, &l.KensaName, &l.IjyoFlg, &l.KijyunFrom, &l.KijyunTo, &l.Option, &l.KensaDt,
            &l.Tani, &l.Kaisya, &l.GazouFile, &l.Extra, &l.Comment};
}

// Characters of UTF-8 text (bytes that begin a character).
std::size_t Chars(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A patient ID or entry key as log lines name it: one wider than any stored one is named "0".
const std::string& LogId(const std::string& id)
{
    static const std::string kZero = "0";
    return id.size() > kMaxKeyFieldChars && Chars(id) > kMaxKeyFieldChars ? kZero : id;
}

// The number (1-based) of the first field of `l`, its extra fields after the named ones, for which
// `bad(number, field)` holds; 0 when none does.
template <class Bad>
int FirstField(const CurrentLine& l, Bad bad)
{
    int n = 0;
    for (const std::string* f : Fields(l))
        if (bad(++n, *f))
            return n;
    for (const std::string& f : l.More)
        if (bad(++n, f))
            return n;
    return 0;
}

} // namespace

bool TooWideForField(int number, const std::string& value)
{
    // A byte count above the bound is the cheap test; characters decide.
    const std::size_t limit = number <= 16 ? kMaxKeyFieldChars : kMaxTextFieldChars;
    return value.size() > limit && Chars(value) > limit;
}

int TooWideField(const CurrentLine& l)
{
    return FirstField(l, TooWideForField);
}

int ControlCharField(const CurrentLine& l)
{
    return FirstField(l, [](int n, const std::string& f) {
        // The patient ID and the sample number are identifiers: a line break inside one ("12" LF
        // "34") is no part of a value for the writer to drop, it would make another patient's ID.
        const bool identifier = n == 4 || n == 7;
        // Most fields hold no control character at all: they are passed over a word at a time.
        for (std::size_t at = bytescan::FindControl(f); at < f.size(); at = bytescan::FindControl(f, at + 1)) {
            const char c = f[at];
            if (c == 0x7f || (c != '\t' && (identifier || (c != '\r' && c != '\n'))))
                return true;
        }
        return false;
    });
}

std::string JoinResultLine(const CurrentLine& l)
{
    return capture::JoinLineFields(Fields(l), l.More);
}

namespace {

// The same into `out`, whose room is kept from line to line; true when the line is its fields as
// they stand and holds no control character (AppendLineFields).
bool JoinResultLineInto(std::string& out, const CurrentLine& l)
{
    out.clear();
    return capture::AppendLineFields(out, Fields(l), l.More);
}

} // namespace

CurrentLine LineOfRecord(const CaptureContext& ctx, const capture::ResultRecord& record)
{
    const capture::ResultRecord r = capture::FormedRecord(ctx, record);
    CurrentLine l{r.kensaYmd, r.kensaHm,  r.entryKey,   r.kanjyaId,   r.kensaKikiCd, r.kensaKikiName, r.kentaiNo,
                  r.kensaCd,  r.kensaName, r.ijyoFlg,   r.kijyunFrom, r.kijyunTo,    r.option,        r.kensaDt,
                  r.tani,     r.kaisya,   r.gazouFile, r.extra,      r.comment,     r.more};
    return l;
}

ParseRun::ParseRun(const CaptureContext& ctx, const ParseInput& input)
    : ctx_(ctx), input_(input), code_(ctx.Code4()), gate_(HeaderLinesOf(code_))
{
    ctx_.curKanjyaId = "0";
    ctx_.curEntryKey = "0";
    // A link folder's input may give many thousands of files: they are written while it is read.
    if (input.importMemory && !ctx_.jyusinWKPath.empty())
        batch_.StageWhileReading();
}

const std::string& ParseRun::Record(std::size_t n) const
{
    return n < input_.records.size() ? input_.records[n] : kEmpty;
}

const std::string& ParseRun::CrpName() const
{
    return ctx_.settings.crpName.empty() ? ctx_.settings.name : ctx_.settings.crpName;
}

void ParseRun::RawSave(const std::string& text, int number)
{
    if (!capture::DataSaveFileTxt(ctx_, text, CodeNumber(code_), ctx_.Now().Stamp(), number).empty())
        rawSaved_.push_back(text);
}

void ParseRun::RawSaveWithRunStamp(const std::string& text, int number)
{
    if (!capture::DataSaveFileTxt(ctx_, text, CodeNumber(code_), Stamp(), number).empty())
        rawSaved_.push_back(text);
}

void ParseRun::KeepRaw(const std::string& text, int number)
{
    // A reception the slot's Log setting saved raw already is kept by that file: one raw file each.
    if (std::find(rawSaved_.begin(), rawSaved_.end(), text) != rawSaved_.end()) {
        report_.rawKept = true;
        return;
    }
    if (!capture::KeepRawText(ctx_, text, CodeNumber(code_), Stamp(), number).empty()) {
        rawSaved_.push_back(text);
        report_.rawKept = true;
    }
}

void ParseRun::KeepBytes(std::string_view bytes, std::string_view stamp, int number)
{
    if (!capture::KeepRawBytes(ctx_, bytes, CodeNumber(code_), stamp, number).empty())
        report_.rawKept = true;
}

void ParseRun::Defaults()
{
    line.KensaHm = "000000";
    line.EntryKey = "0";
    line.KanjyaId = "0";
    line.KensaKikiCd = code_;
    line.KensaKikiName = Name();
    line.KentaiNo = "000000";
    line.KensaCd.clear();
    line.KensaName.clear();
    line.IjyoFlg.clear();
    line.KijyunFrom.clear();
    line.KijyunTo.clear();
    line.Option.clear();
    line.KensaDt.clear();
    line.Tani.clear();
    line.Kaisya = "HVM";
    line.GazouFile.clear();
    line.Extra.clear();
    line.Comment.clear();
    line.More.clear();
}

void ParseRun::DefaultsKeepHeader()
{
    std::string hm = line.KensaHm;
    std::string kentai = line.KentaiNo;
    std::string kanjya = line.KanjyaId;
    Defaults();
    line.KensaHm = hm;
    line.KentaiNo = kentai;
    line.KanjyaId = kanjya;
}

void ParseRun::OpenResultFile()
{
    // Lines written before any file was started (an error line met while reading) are a file too.
    if (open_ || batch_.OpenLines() > 0) {
        // The file's closing line names the patient of its last result line.
        if (fileIds_.first.empty())
            fileIds_ = {line.KanjyaId, line.EntryKey};
        batch_.FinishOpen(fileIds_.first, fileIds_.second);
    }
    batch_.TakeHeldErrors();
    fileIds_ = {};
    openResults_ = openErrors_ = 0;
    open_ = true;
    // The name is not looked for: the file is created exclusively, and a name another program took
    // meanwhile makes the hand-over ask for the next. The folder is looked at for the run's first
    // name only: the writer makes it again should it go.
    batch_.NameOpenNext();
}

std::vector<ParseRun::PendingFile> ParseRun::PendingFiles() const { return batch_.Pending(open_); }

std::vector<std::string> ParseRun::PendingWorkNames() const { return batch_.PendingNames(open_); }

bool ParseRun::AnyLinePending() const { return batch_.AnyLine(); }

std::filesystem::path ParseRun::BlockFolder() const
{
    if (!input_.folder.empty())
        return input_.folder;
    // The receive routines name the folder by the code without its leading zero below 1000, and
    // keep it for their own process.
    const std::string code = code_.size() == 4 && code_[0] == '0' ? code_.substr(1) : code_;
    return std::filesystem::path(ctx_.baseFolder) / capture::ProcessName(ctx_, capture::Kept::BlockFolder, "c" + code);
}

std::filesystem::path BlockFileIn(const std::filesystem::path& folder, int n)
{
    std::string prefix = folder.filename().string();
    prefix = prefix.substr(0, prefix.find('_'));
    return capture::BlockFilePath(folder, prefix, std::to_string(n), "txt");
}

std::filesystem::path ParseRun::BlockFile(int n) const { return BlockFileIn(BlockFolder(), n); }

const std::string& ParseRun::Stamp()
{
    if (stamp_.empty())
        stamp_ = ctx_.Now().Stamp();
    return stamp_;
}

void ParseRun::RawSaveFile(const std::filesystem::path& file, int number, std::string_view extension,
                           RawNumber where)
{
    char n[16];
    std::snprintf(n, sizeof n, "%04d", number);
    const std::string stamp = where == RawNumber::InStampToo       ? Stamp() + n
                              : where == RawNumber::AfterZeroStamp ? Stamp() + "0000"
                                                                   : Stamp();
    // An input the import holds is copied from where it lies.
    capture::DataSaveFile(ctx_, held_ ? held_->OnDisk(file) : file, CodeNumber(code_), stamp, n, extension);
}

bool ParseRun::CommandLinePatientApplies() const
{
    return ctx_.settings.idEntry == "2" || !ctx_.patientId.empty();
}

void ParseRun::ApplyCommandLinePatient()
{
    if (CommandLinePatientApplies())
        line.KanjyaId = ctx_.patientId;
}

void ParseRun::SetPatientId(const std::string& cut)
{
    std::string id = Trim(cut);
    if (id.empty())
        id = "0";
    else if (IsNumber(id))
        id = ShortestNumber(id);
    line.KanjyaId = id;
    ApplyCommandLinePatient();
}

void ParseRun::SetPatientIdAsCut(const std::string& cut)
{
    if (cut.empty())
        line.KanjyaId = "0";
    else if (IsNumber(cut))
        line.KanjyaId = ShortestNumber(cut);
    else
        line.KanjyaId = cut;
    ApplyCommandLinePatient();
}

namespace {

// The program is ending (SIGTERM, the end button) while a link-folder import runs: the import stops
// where it is rather than finish an input of any size first. Nothing of the input at hand goes
// over and the input stays where it is, to be read whole at the next start. A reception (a bounded
// record from a port) is always parsed to its end.
struct ImportStopped {};

bool ImportStopping(const CaptureContext& ctx, const ParseInput& input)
{
    return input.importMemory && ctx.process && ctx.process->ending.load(std::memory_order_relaxed);
}

} // namespace

ParseRun::SampleKey ParseRun::LineSample() const { return {line.KanjyaId, line.KensaYmd, sampleMark_}; }

bool ParseRun::LineOfOpenSample() const
{
    return line.KanjyaId == openSample_.patient && line.KensaYmd == openSample_.date && sampleMark_ == openSample_.mark;
}

void ParseRun::WriteItem(const std::string& kikiName)
{
    if (ImportStopping(ctx_, input_))
        throw ImportStopped{};
    line.EntryKey = ctx_.entryKey;
    line.KensaKikiName = kikiName;
    // The line is made first: when it is its fields as they stand and holds no control character,
    // no field is longer than it and none holds one; only otherwise are the fields looked at one by one.
    const bool asTheyStand = JoinResultLineInto(lineText_, line);
    const bool anyTooWide = !asTheyStand || lineText_.size() > std::min(kMaxKeyFieldChars, kMaxTextFieldChars);
    if (const int field = anyTooWide ? TooWideField(line) : 0) {
        // No such line could be stored: it alone is refused, the lines around it go over. The
        // reception is kept raw whole and said once, with one error line.
        if (!tooWide_) {
            tooWide_ = true;
            Refused("項目" + std::to_string(field) + "がデータベースの桁数を超えています");
        }
        return;
    }
    if (const int field = asTheyStand ? 0 : ControlCharField(line)) {
        // Nor one with a control character (a NUL in an ID): refused here with its trace, not
        // acknowledged and then set aside by the main program.
        if (!controlChar_) {
            controlChar_ = true;
            Refused("項目" + std::to_string(field) + "に制御文字があります");
        }
        return;
    }
    if (HandedOverByCut()) {
        ++report_.resultLines;
        return;
    }
    // The main program stores nothing of a file but its error line, and files a whole file as one
    // sample: a result after an error line, or of another sample than the file's, starts a file of
    // its own.
    if (openErrors_ > 0 || (openResults_ > 0 && !LineOfOpenSample()))
        OpenResultFile();
    if (openResults_ == 0)
        openSample_ = LineSample();
    batch_.AddLine(lineText_);
    ++openResults_;
    fileIds_.first = line.KanjyaId;
    fileIds_.second = line.EntryKey;
    ++report_.resultLines;
}

bool ParseRun::HandedOverByCut()
{
    const capture::CutLines& cut = input_.cutLines;
    if (!cut.Any())
        return false;
    // The entry key is the program's, not the instrument's: the cut may have been read by a run
    // started otherwise.
    CurrentLine keyed = line;
    keyed.EntryKey.clear();
    const std::string text = JoinResultLine(keyed);
    const int occurrence = ++cutLineCounts_[text];
    // A cut goes on remembering what the cut before it handed over: the resend after it withholds
    // both.
    if (!cut.remembers.empty())
        cutLinesHanded_.push_back(capture::CutLineIdentity(cut.remembers, text, occurrence));
    return !cut.resentOf.empty() &&
           capture::SlotMemory(ctx_).Kept(capture::CutLineIdentity(cut.resentOf, text, occurrence));
}

void ParseRun::RememberCutLines()
{
    // Only what went over: a line remembered and not handed over would be withheld from the resend
    // and lost (a line not remembered only goes over again).
    if (cutLinesHanded_.empty() || report_.failed || report_.notKept || !report_.leftInWork.empty())
        return;
    capture::RememberKept(ctx_, cutLinesHanded_, ctx_.curKanjyaId);
    cutLinesHanded_.clear();
}

void ParseRun::WriteErrorLine(const std::string& message, const std::string& tail, std::string_view beforeName)
{
    PutErrorLine(capture::ErrorLine(ctx_, message, beforeName) + tail, false);
}

void ParseRun::PutErrorLine(std::string text, bool own)
{
    report_.errorLine = true;
    ++errorLines_;
    if (!open_)
        OpenResultFile(); // an error line met before any result file was started
    if (openResults_ > 0 || (own && openErrors_ > 0)) {
        // Not into a file that holds results (the main program would store none of them): the
        // error line goes over in a file of its own, and the open file stays open for the lines
        // that follow.
        capture::NameResult name = capture::ResultFileName(ctx_, ctx_.jyusinWKPath);
        batch_.HoldError(std::move(text), line.KanjyaId, line.EntryKey, name.ok ? name.path : std::filesystem::path());
        return;
    }
    batch_.AddLine(text);
    ++openErrors_;
}

void ParseRun::Refused(const std::string& reason)
{
    KeepReception();
    SyncLogFields();
    capture::ReportFailure(ctx_, reason);
    // Each refusal goes over in an error file of its own.
    ++refusals_;
    PutErrorLine(capture::ErrorLine(ctx_, "受信データ異常。", ","), true);
}

void ParseRun::RefusedLine(const std::string& raw, const std::string& reason)
{
    Malformed(raw, reason, false);
    PutErrorLine(capture::ErrorLine(ctx_, "受信データ異常。", ","), true);
}

std::optional<std::string> ParseRun::CheckedLine(std::string_view bytes)
{
    CheckedText text = DecodeCp932(bytes);
    switch (gate_.Next(bytes, text.ok())) {
    case RecordGate::Fate::Read:
        return std::move(text.text);
    case RecordGate::Fate::Refused:
        ++linesDropped_;
        Refused("文字コード不正: " + text.error);
        return std::nullopt;
    case RecordGate::Fate::Taken:
        break;
    }
    ++linesDropped_;
    return std::nullopt;
}

void ParseRun::HandOverRefusals()
{
    if (refusals_ > 0 && AnyLinePending())
        HandOver();
}

void ParseRun::RefuseUndecoded()
{
    // Numbered after the reception's records, which a refusal keeps raw as text.
    int n = static_cast<int>(input_.records.size() + input_.rows.size());
    undecodedKept_ = true;
    for (const ParseInput::Undecoded& bad : input_.undecoded) {
        KeepBytes(bad.bytes, ctx_.Now().Stamp(), ++n);
        Refused(bad.reason);
    }
}

void ParseRun::Unfinished(const std::string& text)
{
    KeepRaw(text);
    SyncLogFields();
    capture::ReportFailure(ctx_, "レコードの続きが届かないため受信データを保存しました: " + text);
}

void ParseRun::KeepUnread(const std::string& record)
{
    LogLine("受信データ破棄：形式不明のデータ -- ");
    KeepRaw(record);
}

void ParseRun::KeepReception()
{
    if (std::exchange(receptionKept_, true))
        return;
    int n = 0;
    for (const std::string& record : input_.records)
        KeepRaw(record, ++n);
    for (const ParseInput::Row& row : input_.rows)
        KeepRaw(row.text, ++n);
    if (!undecodedKept_)
        for (const ParseInput::Undecoded& bad : input_.undecoded)
            KeepBytes(bad.bytes, Stamp(), ++n);
    if (!input_.records.empty() || !input_.rows.empty() || input_.importMemory)
        return;
    // A reception of block files: each as it was received.
    for (int block = 0; block <= input_.blockCount; ++block) {
        std::string bytes;
        if (ReadFileBytes(BlockFile(block), bytes))
            KeepBytes(bytes, Stamp(), ++n);
    }
}

bool ParseRun::EndIfNoData(const std::string& record)
{
    if (!record.empty())
        return false;
    NoData();
    HandOver();
    return true;
}

void ParseRun::Malformed(const std::string& raw, const std::string& reason, bool errorLine)
{
    KeepRaw(raw);
    SyncLogFields();
    capture::ReportFailure(ctx_, reason);
    if (errorLine)
        WriteErrorLine("受信データ異常。");
}

void ParseRun::MalformedBytes(std::string_view bytes, const std::string& reason, bool errorLine)
{
    KeepBytes(bytes, ctx_.Now().Stamp(), 1);
    SyncLogFields();
    capture::ReportFailure(ctx_, reason);
    if (errorLine)
        WriteErrorLine("受信データ異常。");
}

void ParseRun::SyncLogFields()
{
    ctx_.curKanjyaId = LogId(line.KanjyaId);
    ctx_.curEntryKey = LogId(line.EntryKey);
}

void ParseRun::SayClosingLines()
{
    const std::vector<std::string> texts = batch_.TakeHeldClosing();
    if (texts.empty())
        return;
    SyncLogFields();
    for (const std::string& text : texts)
        capture::LogMessage(ctx_, text);
}

void ParseRun::CloseOpen()
{
    open_ = false;
    openResults_ = openErrors_ = 0;
}

void ParseRun::HandOver(EmptyFile empty)
{
    if (!open_)
        return;
    batch_.ForgetUndo();
    CloseOpen();
    batch_.HandOver(empty, {}, true, line.KanjyaId, line.EntryKey);
    SyncLogFields();
}

void ParseRun::HandOver(EmptyFile empty, const BeforeMove& beforeMove)
{
    if (!open_)
        return;
    CloseOpen();
    batch_.HandOver(empty, beforeMove, true, line.KanjyaId, line.EntryKey);
    SyncLogFields();
}

void ParseRun::DiscardFiles()
{
    const bool open = open_;
    CloseOpen();
    batch_.Discard(open);
}

void ParseRun::KeepUnfinished()
{
    batch_.KeepUnfinished(open_, emptyRule_);
    CloseOpen();
}

bool ParseRun::Stopping() const { return ImportStopping(ctx_, input_); }

void ParseRun::LogFieldsOf(const std::string& kanjyaId, const std::string& entryKey)
{
    ctx_.curKanjyaId = LogId(kanjyaId);
    ctx_.curEntryKey = LogId(entryKey);
}

void ParseRun::LogLine(const std::string& prefix)
{
    SyncLogFields();
    capture::LogMessage(ctx_, prefix);
}

void ParseRun::EmptyNotHandedOver()
{
    report_.deletedEmpty = true;
    ++emptiesNotHandedOver_;
}

void ParseRun::Fail()
{
    report_.failed = true;
    if (scope_)
        scope_->MarkFailed();
}

void ParseRun::Fail(std::string failure)
{
    Fail();
    report_.failure = std::move(failure);
}

void ParseRun::ResultsNotKept(std::string failure)
{
    Fail(std::move(failure));
    report_.notKept = true;
    if (scope_)
        scope_->MarkNotKept();
}

void ParseRun::ClosingLine(Nothing nothing)
{
    if (InputFailed())
        return;
    const bool saysEmpty = nothing == Nothing::SaidEmpty && !batch_.AnyHandedOver();
    LogLine(saysEmpty ? "Size=0のため出力なし -- " : "出力完了(Write) -- ");
}

void ParseRun::LogTexts(const std::string& pane, const std::string& captureLog)
{
    if (ctx_.process && ctx_.process->pane)
        ctx_.process->pane(pane);
    capture::CaptureLogWrite(ctx_, "0", captureLog);
}

ParseReport RunRoutine(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input,
                       const RoutineRules& rules)
{
    ParseRun run(ctx, input);
    if (rules.empty)
        run.SetEmptyRule(*rules.empty);
    if (rules.keepsFilesInWork)
        run.KeepFilesInWork();
    try {
        // A reception of nothing but records that did not decode leaves the parser nothing to read.
        const bool onlyUndecoded =
            !input.undecoded.empty() && input.rows.empty() && input.blockCount == 0 && !input.importMemory &&
            std::all_of(input.records.begin(), input.records.end(), [](const std::string& r) { return r.empty(); });
        const bool readsBlocks = input.readsBlocks || rules.readsBlocks;
        if (onlyUndecoded || !readsBlocks)
            run.RefuseUndecoded();
        if (!onlyUndecoded)
            routine(run);
        run.HandOverRefusals();
    } catch (const ImportStopped&) {
        run.Fail("プログラム終了のため取込を中止しました");
        try {
            run.DiscardFiles();
        } catch (...) {
        }
    } catch (const capture::ProgramEnd& e) {
        // The routine ended the program (ErrEnd logged why and asked for the end): nothing more
        // is logged; what it wrote so far is kept.
        run.Fail(e.what());
        try {
            run.KeepUnfinished();
        } catch (...) {
        }
    } catch (const std::exception& e) {
        // Results that need the patient's or the order's data cannot be made without it: the
        // reception waits to be sent again rather than pass as received.
        if (dynamic_cast<const capture::CaptureDbError*>(&e))
            run.ResultsNotKept(e.what());
        else
            run.Fail(e.what());
        run.Ctx().curKanjyaId = run.line.KanjyaId.empty() ? "0" : LogId(run.line.KanjyaId);
        run.Ctx().curEntryKey = run.line.EntryKey.empty() ? "0" : LogId(run.line.EntryKey);
        capture::ReportFailure(run.Ctx(), run.Report().failure);
        try {
            run.KeepUnfinished();
            run.KeepReception();
        } catch (...) {
            // Keeping what there is must not turn a logged failure into a crash.
        }
    }
    try {
        run.SayClosingLines();
    } catch (...) {
        // A log that cannot be written must not undo what was handed over.
    }
    run.RememberCutLines();
    // Taken out of the run, which ends here: a large input's report names thousands of files.
    ParseReport r = std::move(run.Report());
    r.kanjyaId = run.Ctx().curKanjyaId;
    r.entryKey = run.Ctx().curEntryKey;
    r.rawKept = r.rawKept || run.RawKept();
    return r;
}

} // namespace qz::parsers
