#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/common/ProcessNames.h"
#include "capture/parsers/HeaderLineTable.h"
#include "capture/parsers/ResultBounds.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/ValueRules.h"
#include "capture/common/BlockFile.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/SyncTogether.h"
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

// Put in front of the failure of a result file that could not be written or handed over.
constexpr std::string_view kNotKeptText = "結果ファイルを保存できません: ";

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
        return std::any_of(f.begin(), f.end(), [identifier](char c) {
            return (c >= 0 && c < 0x20 && c != '\t' && (identifier || (c != '\r' && c != '\n'))) || c == 0x7f;
        });
    });
}

std::string JoinResultLine(const CurrentLine& l)
{
    return capture::JoinLineFields(Fields(l), l.More);
}

CurrentLine LineOfRecord(const CaptureContext& ctx, const capture::ResultRecord& record)
{
    const capture::ResultRecord r = capture::FormedRecord(ctx, record);
    CurrentLine l{r.kensaYmd, r.kensaHm,  r.entryKey,   r.kanjyaId,   r.kensaKikiCd, r.kensaKikiName, r.kentaiNo,
                  r.kensaCd,  r.kensaName, r.ijyoFlg,   r.kijyunFrom, r.kijyunTo,    r.option,        r.kensaDt,
                  r.tani,     r.kaisya,   r.gazouFile, r.extra,      r.comment,     r.more};
    return l;
}

namespace {

// The lines of a finished file's bytes again (the lines themselves hold no line end).
std::vector<std::string> FileLines(const std::string& bytes)
{
    std::vector<std::string> lines = Split(FromCp932(bytes), '\n');
    lines.pop_back(); // behind the last line end
    for (std::string& l : lines)
        l.pop_back(); // its CR
    return lines;
}

} // namespace

ParseRun::Finished ParseRun::Finish(const std::vector<std::string>& lines, std::string kanjyaId, std::string entryKey,
                                    std::filesystem::path workName)
{
    Finished file{capture::ResultFileBytes(lines), lines.empty(), std::move(kanjyaId), std::move(entryKey),
                  workName.string()};
    file.error = file.bytes.rfind("ERROR:", 0) == 0;
    return file;
}

bool ParseRun::Spilling()
{
    // A run that holds little keeps it in memory; past the bound (a large input's results) it puts
    // what it holds on disk, and without a place there it keeps holding it.
    if (!spill_ && !spillTried_ && heldBytes_ + openSpilled_.size + openBytes_.size() > kSpillAfter) {
        spillTried_ = true;
        spill_ = qz::SpillFile::In(ctx_.jyusinWKPath);
    }
    return spill_.has_value();
}

void ParseRun::SpillOpen()
{
    // The open file's bytes lie in one piece on the spill: nothing else is put there while it is
    // open (the files finished meanwhile are its own, error files stay in memory).
    if (openBytes_.empty() || !Spilling())
        return;
    const std::optional<qz::SpillFile::Span> put = spill_->Append(openBytes_);
    if (!put || (openSpilled_.size > 0 && put->at != openSpilled_.End()))
        return; // kept in memory; a failed append is written over by the next
    if (openSpilled_.size == 0)
        openSpilled_.at = put->at;
    openSpilled_.size += put->size;
    openBytes_.clear();
}

std::optional<std::string> ParseRun::BytesOf(const Finished& file) const
{
    if (!file.spilled)
        return file.bytes;
    return spill_->Read(*file.spilled);
}

std::string ParseRun::OpenBytes() const
{
    if (openSpilled_.size == 0)
        return openBytes_;
    std::optional<std::string> bytes = spill_->Read(openSpilled_);
    if (!bytes)
        throw std::runtime_error("結果ファイルの一時データを読めません");
    return *bytes + openBytes_;
}

ParseRun::Finished ParseRun::FinishOpen(std::string kanjyaId, std::string entryKey)
{
    // An import holds every result file of a large input until the hand-over: a small file gives
    // back the room its appends left over. A large one's room was never written to, so it takes
    // no memory, and giving it back would hold the bytes twice for a moment.
    // A large input's result files wait on disk instead (Spilling).
    if (openSpilled_.size > 0 || Spilling())
        SpillOpen();
    Finished file;
    file.empty = openLines_ == 0;
    file.kanjyaId = std::move(kanjyaId);
    file.entryKey = std::move(entryKey);
    file.workName = workName_.string();
    workName_.clear();
    if (openSpilled_.size > 0 && openBytes_.empty()) {
        file.spilled = openSpilled_;
        file.error = openError_;
    } else {
        if (openSpilled_.size > 0)
            openBytes_ = OpenBytes(); // the spill failed part-way: the file is held whole again
        if (openBytes_.size() < (1u << 20) && openBytes_.capacity() - openBytes_.size() > openBytes_.size() / 8)
            openBytes_.shrink_to_fit();
        file.bytes = std::move(openBytes_);
        file.error = file.bytes.rfind("ERROR:", 0) == 0;
        heldBytes_ += file.bytes.size();
    }
    openBytes_.clear();
    openSpilled_ = {};
    openError_ = false;
    openLines_ = 0;
    return file;
}

void ParseRun::AddLine(std::string_view text)
{
    if (openLines_ == 0 && openSpilled_.size == 0)
        openError_ = text.rfind("ERROR:", 0) == 0;
    AppendCp932(openBytes_, text);
    openBytes_ += "\r\n";
    ++openLines_;
    // One sample of millions of lines goes to disk piece by piece, never held whole.
    if (openBytes_.size() >= kSpillPiece && Spilling())
        SpillOpen();
}

ParseRun::ParseRun(const CaptureContext& ctx, const ParseInput& input)
    : ctx_(ctx), input_(input), code_(ctx.Code4()), gate_(HeaderLinesOf(code_))
{
    ctx_.curKanjyaId = "0";
    ctx_.curEntryKey = "0";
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
    if (open_ || openLines_ > 0) {
        // The file's closing line names the patient of its last result line.
        if (fileIds_.first.empty())
            fileIds_ = {line.KanjyaId, line.EntryKey};
        finished_.push_back(FinishOpen(fileIds_.first, fileIds_.second));
    }
    TakeHeldErrors();
    fileIds_ = {};
    openResults_ = openErrors_ = 0;
    open_ = true;
    // A folder that cannot be made leaves the name empty: the hand-over names it again and
    // reports the failure then. The name is not looked for: the file is created exclusively, and a
    // name another program took meanwhile makes the hand-over ask for the next.
    // The folder is looked at for the run's first name only: the writer makes it again should it go.
    capture::NameResult name = capture::NextResultFileName(ctx_, ctx_.jyusinWKPath, workFolderSeen_);
    workFolderSeen_ = workFolderSeen_ || name.ok;
    workName_ = name.ok ? name.path : std::filesystem::path();
}

std::vector<ParseRun::PendingFile> ParseRun::PendingFiles() const
{
    std::vector<PendingFile> files;
    for (const Finished& file : finished_)
        files.push_back({file.workName, file.empty ? std::vector<std::string>() : FileLines(BytesOf(file).value_or(""))});
    if (open_)
        files.push_back({workName_, openLines_ > 0 ? FileLines(OpenBytes()) : std::vector<std::string>()});
    for (const Finished& file : heldErrors_)
        files.push_back({file.workName, FileLines(file.bytes)});
    return files;
}

std::vector<std::filesystem::path> ParseRun::PendingWorkNames() const
{
    std::vector<std::filesystem::path> names;
    names.reserve(finished_.size() + 1);
    for (const Finished& file : finished_)
        names.push_back(file.workName);
    if (open_)
        names.push_back(workName_);
    for (const Finished& file : heldErrors_)
        names.push_back(file.workName);
    return names;
}

bool ParseRun::AnyLinePending() const
{
    // Error files held back always hold their line.
    return openLines_ > 0 || !heldErrors_.empty() ||
           std::any_of(finished_.begin(), finished_.end(), [](const Finished& file) { return !file.empty; });
}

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
    capture::DataSaveFile(ctx_, cycle_ ? cycle_->OnDisk(file) : file, CodeNumber(code_), stamp, n, extension);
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

void ParseRun::WriteItem(const std::string& kikiName)
{
    if (ImportStopping(ctx_, input_))
        throw ImportStopped{};
    line.EntryKey = ctx_.entryKey;
    line.KensaKikiName = kikiName;
    if (const int field = TooWideField(line)) {
        // No such line could be stored: it alone is refused, the lines around it go over. The
        // reception is kept raw whole and said once, with one error line.
        if (!tooWide_) {
            tooWide_ = true;
            Refused("項目" + std::to_string(field) + "がデータベースの桁数を超えています");
        }
        return;
    }
    if (const int field = ControlCharField(line)) {
        // Nor one with a control character (a NUL in an ID): refused here with its trace, not
        // acknowledged and then set aside by the main program.
        if (!controlChar_) {
            controlChar_ = true;
            Refused("項目" + std::to_string(field) + "に制御文字があります");
        }
        return;
    }
    // The main program stores nothing of a file but its error line, and files a whole file as one
    // sample: a result after an error line, or of another sample than the file's, starts a file of
    // its own.
    SampleKey sample = LineSample();
    if (openErrors_ > 0 || (openResults_ > 0 && sample != openSample_))
        OpenResultFile();
    if (openResults_ == 0)
        openSample_ = std::move(sample);
    AddLine(JoinResultLine(line));
    ++openResults_;
    fileIds_ = {line.KanjyaId, line.EntryKey};
    ++report_.resultLines;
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
        heldErrors_.push_back(
            Finish({std::move(text)}, line.KanjyaId, line.EntryKey, name.ok ? name.path : std::filesystem::path()));
        return;
    }
    AddLine(text);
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

bool ParseRun::WriteOne(const Finished& file, EmptyFile empty, std::filesystem::path& work, qz::SyncTogether& together)
{
    ctx_.curKanjyaId = LogId(file.kanjyaId);
    ctx_.curEntryKey = LogId(file.entryKey);
    work.clear();
    // A file without a line never goes over, also where the rule hands files over as they are: no
    // input gives an empty result (the reception is kept raw with its own line instead).
    if (file.empty && (empty == EmptyFile::DeleteLoggedAsWritten || empty == EmptyFile::HandOver))
        return true; // nothing to write: no file is made
    capture::HandOverResult written;
    if (!file.spilled) {
        written = capture::WriteWorkFileBytes(ctx_, file.bytes, file.workName, &together);
    } else if (file.spilled->size <= qz::SpillFile::kBuffer) {
        // The files of many samples are read back in the order they went, a buffer at a time.
        const std::optional<std::string> bytes = spill_->Read(*file.spilled);
        written = bytes ? capture::WriteWorkFileBytes(ctx_, *bytes, file.workName, &together)
                        : capture::WriteWorkFileWith(ctx_, [](int) { errno = EIO; return false; }, file.workName, &together);
    } else {
        written = capture::WriteWorkFileWith(
            ctx_, [&](int fd) { return spill_->CopyTo(fd, *file.spilled); }, file.workName, &together);
    }
    if (!written.ok) {
        // WriteWorkFile logged the reason.
        ResultsNotKept(std::string(kNotKeptText) + written.error);
        return false;
    }
    work = written.workPath;
    return true;
}

void ParseRun::MoveOne(const Finished& file, const std::filesystem::path& work, EmptyFile empty,
                       qz::SyncTogether& together)
{
    ctx_.curKanjyaId = LogId(file.kanjyaId);
    ctx_.curEntryKey = LogId(file.entryKey);
    if (work.empty()) {
        EmptyNotHandedOver();
        // A routine that deletes its empty file says it as written, as its instrument's text has
        // it, and a quiet one leaves it to its own closing line. One whose empty file would go
        // over goes over with nothing (no input gives an empty result): it says so, never that it
        // wrote.
        const bool asWritten = empty == EmptyFile::DeleteLoggedAsWritten || quietFiles_;
        const char* text = asWritten ? "出力完了(Write) -- " : "Size=0のため出力なし -- ";
        if (namesAtEnd_)
            heldClosing_.push_back(text);
        else if (!quietFiles_)
            capture::LogMessage(ctx_, text);
        return;
    }
    // A file of lines has bytes: what becomes of an empty one need not be asked of the disk (a
    // large input's thousands of files would each be looked at once more).
    const capture::EmptyRule rule = empty == EmptyFile::HandOver || !file.empty ? capture::EmptyRule::HandOver
                                    : empty == EmptyFile::KeepInWork           ? capture::EmptyRule::Keep
                                                                               : capture::EmptyRule::Skip;
    capture::HandOverResult moved =
        capture::MoveToHandOver(ctx_, work, rule, !quietFiles_ && !namesAtEnd_, !namesAtEnd_, &together, file.error);
    if (!moved.ok) {
        report_.leftInWork.push_back(work);
        ResultsNotKept(std::string(kNotKeptText) + moved.error);
        return;
    }
    if (moved.empty)
        EmptyNotHandedOver();
    else
        report_.handedOver.push_back(moved.target);
    if (namesAtEnd_ && (moved.empty || !quietFiles_))
        heldClosing_.push_back(moved.empty ? "Size=0のため出力なし -- " : "出力完了(Write) -- ");
}

void ParseRun::SayClosingLines()
{
    if (heldClosing_.empty())
        return;
    SyncLogFields();
    for (const std::string& text : heldClosing_)
        capture::LogMessage(ctx_, text);
    heldClosing_.clear();
}

bool ParseRun::MadeDurable(qz::SyncTogether& together)
{
    std::string error;
    if (together.Sync(&error))
        return true;
    // Said whatever the flood budget holds back, as every result that could not be kept is.
    capture::LogMessage(ctx_, "結果ファイル出力エラー：" + error + " -- ", capture::PaneSpacing::Normal,
                        capture::LineCause::Program);
    ResultsNotKept(std::string(kNotKeptText) + error);
    return false;
}

void ParseRun::SyncWithFiles(qz::SyncTogether& together)
{
    // One taken back meanwhile (the input that gave it gave no result) has nothing to keep.
    std::error_code ec;
    for (const std::filesystem::path& file : alsoDurable_)
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
            together.File(file);
    alsoDurable_.clear();
}

void ParseRun::DropErrorFilesPastBudget(std::vector<Finished>& files)
{
    // An error file comes once per refused message, and only so many in the slot's hour: past the
    // flood budget's bound a refusal keeps its raw copy and its lines, not a file (the copy is its
    // trace then, also where the error line alone would have been it).
    bool errorFileDropped = false;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const Finished& file) {
                                   const bool dropped = !file.empty && file.error && !capture::TakeErrorFile(ctx_);
                                   errorFileDropped = errorFileDropped || dropped;
                                   return dropped;
                               }),
                files.end());
    if (errorFileDropped)
        KeepReception();
}

void ParseRun::HandOverFiles(std::vector<Finished> files, EmptyFile empty, const BeforeMove& beforeMove)
{
    DropErrorFilesPastBudget(files);
    // A hand-over in two steps goes whole or not at all: its caller lets the input go between them.
    // So do files that stay in the work folder: their caller acknowledges them all or none.
    const bool whole = static_cast<bool>(beforeMove) || inWork_;
    // Every file is written, then all are made durable together, then each goes over and the
    // hand-over folder is made durable once.
    qz::SyncTogether together(&ctx_.Process().synced);
    std::vector<std::filesystem::path> work(files.size());
    std::vector<char> written(files.size(), 0), hasWork(files.size(), 0);
    bool all = true;
    for (std::size_t n = 0; n < files.size() && (all || !whole); ++n) {
        written[n] = !(whole && ImportStopping(ctx_, input_)) && WriteOne(files[n], empty, work[n], together);
        hasWork[n] = written[n] && !work[n].empty();
        all = all && written[n];
        // Once on disk a file's bytes and first name are not needed again: a large input's files
        // are let go as they are written, not all at the end.
        heldBytes_ -= std::min(heldBytes_, files[n].bytes.size());
        std::string().swap(files[n].bytes);
        std::string().swap(files[n].workName);
    }
    // What waited on disk is on disk under its own names now (or is given again by its input).
    if (spill_ && !open_ && finished_.empty())
        spill_->Clear();
    // All on disk, and what the run made beside them, before any goes over (or `beforeMove` lets
    // their input go).
    SyncWithFiles(together);
    // The work names of the files on disk, in their order (each name once: a large input has many).
    std::vector<std::filesystem::path> onDisk;
    for (std::size_t n = 0; n < files.size(); ++n)
        if (written[n] && !work[n].empty())
            onDisk.push_back(std::move(work[n]));
    std::vector<std::filesystem::path>().swap(work);
    if (whole) {
        if (!all || !MadeDurable(together) || (beforeMove && !beforeMove(onDisk))) {
            std::error_code ec;
            for (const std::filesystem::path& w : onDisk)
                std::filesystem::remove(w, ec);
            Fail();
            Undo();
            return;
        }
        undo_.clear();
        if (inWork_) {
            for (std::size_t n = 0; n < files.size(); ++n)
                if (written[n] && hasWork[n])
                    report_.inWorkNames.emplace_back(LogId(files[n].kanjyaId), LogId(files[n].entryKey));
            for (std::filesystem::path& w : onDisk)
                report_.inWork.push_back(std::move(w));
            return;
        }
    } else if (!MadeDurable(together)) {
        for (std::filesystem::path& w : onDisk)
            report_.leftInWork.push_back(std::move(w));
        return;
    }
    const std::filesystem::path none;
    for (std::size_t n = 0, k = 0; n < files.size(); ++n) {
        if (!written[n])
            continue;
        MoveOne(files[n], hasWork[n] ? onDisk[k] : none, empty, together);
        // Its name in the hand-over folder stands for it now.
        if (hasWork[n])
            std::filesystem::path().swap(onDisk[k++]);
    }
    MadeDurable(together);
}

std::vector<ParseRun::Finished> ParseRun::TakeFiles()
{
    if (open_)
        finished_.push_back(FinishOpen(line.KanjyaId, line.EntryKey));
    TakeHeldErrors();
    open_ = false;
    openResults_ = openErrors_ = 0;
    workName_.clear();
    std::vector<Finished> files = std::move(finished_);
    finished_.clear();
    return files;
}

void ParseRun::HandOver(EmptyFile empty)
{
    if (!open_)
        return;
    undo_.clear();
    HandOverFiles(TakeFiles(), empty, {});
    SyncLogFields();
}

void ParseRun::Undo()
{
    std::vector<std::function<void()>> undo = std::move(undo_);
    undo_.clear();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

void ParseRun::HandOver(EmptyFile empty, const BeforeMove& beforeMove)
{
    if (!open_)
        return;
    HandOverFiles(TakeFiles(), empty, beforeMove);
    SyncLogFields();
}

void ParseRun::DiscardFiles()
{
    TakeFiles();
    heldBytes_ = 0;
    if (spill_)
        spill_->Clear();
    alsoDurable_.clear();
    Undo();
}

void ParseRun::TakeHeldErrors()
{
    for (Finished& file : heldErrors_)
        finished_.push_back(std::move(file));
    heldErrors_.clear();
}

void ParseRun::KeepUnfinished()
{
    // Files finished before the failure are whole, and so are error lines held back: they go over
    // as usual.
    TakeHeldErrors();
    std::vector<Finished> files = std::move(finished_);
    finished_.clear();
    HandOverFiles(std::move(files), emptyRule_, {});
    if (!open_)
        return;
    open_ = false;
    openResults_ = openErrors_ = 0;
    capture::WriteUnfinishedWorkFile(ctx_, openLines_ > 0 ? FileLines(OpenBytes()) : std::vector<std::string>(), workName_);
    workName_.clear();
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
    const bool saysEmpty = nothing == Nothing::SaidEmpty && report_.handedOver.empty();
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
    ParseReport& r = run.Report();
    r.kanjyaId = run.Ctx().curKanjyaId;
    r.entryKey = run.Ctx().curEntryKey;
    r.rawKept = r.rawKept || run.RawKept();
    return r;
}

} // namespace qz::parsers
