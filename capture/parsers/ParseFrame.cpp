#include "capture/parsers/ParseFrame.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/ValueRules.h"

#include <cstdlib>
#include <exception>

namespace qz::parsers {

namespace {

const std::string kEmpty;

int CodeNumber(const std::string& code) { return std::atoi(code.c_str()); }

} // namespace

std::string JoinResultLine(const CurrentLine& l)
{
    const std::string* fields[] = {&l.KensaYmd, &l.KensaHm, &l.EntryKey, &l.KanjyaId, &l.KensaKikiCd,
                                   &l.KensaKikiName, &l.KentaiNo, &l.KensaCd, &l.KensaName,
                                   &l.IjyoFlg, &l.KijyunFrom, &l.KijyunTo, &l.Option, &l.KensaDt,
                                   &l.Tani, &l.Kaisya, &l.GazouFile, &l.Extra, &l.Comment};
    std::string out;
    for (const std::string* f : fields) {
        if (!out.empty() || f != fields[0])
            out += ',';
        out += capture::CleanField(*f);
    }
    return out;
}

ParseRun::ParseRun(const CaptureContext& ctx, const ParseInput& input)
    : ctx_(ctx), input_(input), code_(ctx.Code4())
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
    capture::DataSaveFileTxt(ctx_, text, CodeNumber(code_), ctx_.Now().Stamp(), number);
}

void ParseRun::KeepRaw(const std::string& text, int number)
{
    capture::KeepRawText(ctx_, text, CodeNumber(code_), ctx_.Now().Stamp(), number);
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
    lines_.clear();
    open_ = true;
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

void ParseRun::WriteItem(const std::string& kikiName)
{
    line.EntryKey = ctx_.entryKey;
    line.KensaKikiName = kikiName;
    lines_.push_back(JoinResultLine(line));
    ++report_.resultLines;
}

void ParseRun::WriteErrorLine(const std::string& message)
{
    lines_.push_back(capture::ErrorLine(ctx_, message));
    report_.errorLine = true;
}

void ParseRun::Malformed(const std::string& raw, const std::string& reason)
{
    KeepRaw(raw);
    SyncLogFields();
    capture::ReportFailure(ctx_, reason);
    WriteErrorLine("受信データ異常。");
}

void ParseRun::SyncLogFields()
{
    ctx_.curKanjyaId = line.KanjyaId;
    ctx_.curEntryKey = line.EntryKey;
}

void ParseRun::HandOver(EmptyFile empty)
{
    if (!open_)
        return;
    open_ = false;
    SyncLogFields();
    capture::HandOverResult written = capture::WriteWorkFile(ctx_, lines_);
    if (!written.ok) {
        report_.failed = true;
        report_.failure = written.error;
        capture::ReportFailure(ctx_, written.error);
        return;
    }
    capture::HandOverResult moved = capture::MoveToHandOver(
        ctx_, written.workPath, empty == EmptyFile::Delete ? capture::EmptyRule::Skip : capture::EmptyRule::HandOver);
    if (!moved.ok) {
        report_.failed = true;
        report_.failure = moved.error;
    } else if (moved.empty) {
        report_.deletedEmpty = true;
    } else {
        report_.handedOver.push_back(moved.target);
    }
}

void ParseRun::KeepUnfinished()
{
    if (!open_)
        return;
    open_ = false;
    capture::WriteWorkFile(ctx_, lines_);
}

void ParseRun::LogLine(const std::string& prefix)
{
    SyncLogFields();
    capture::LogMessage(ctx_, prefix);
}

void ParseRun::LogTexts(const std::string& pane, const std::string& captureLog)
{
    if (ctx_.process && ctx_.process->pane)
        ctx_.process->pane(pane);
    capture::CaptureLogWrite(ctx_, "0", captureLog);
}

ParseReport RunParser(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input)
{
    ParseRun run(ctx, input);
    try {
        routine(run);
    } catch (const std::exception& e) {
        ParseReport& r = run.Report();
        r.failed = true;
        r.failure = e.what();
        run.Ctx().curKanjyaId = run.line.KanjyaId.empty() ? "0" : run.line.KanjyaId;
        run.Ctx().curEntryKey = run.line.EntryKey.empty() ? "0" : run.line.EntryKey;
        capture::ReportFailure(run.Ctx(), r.failure);
        try {
            run.KeepUnfinished();
            if (!input.records.empty())
                run.KeepRaw(input.records.front());
        } catch (...) {
            // Keeping what there is must not turn a logged failure into a crash.
        }
    }
    return run.Report();
}

} // namespace qz::parsers
