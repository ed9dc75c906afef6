#include "capture/shell/CaptureController.h"

#include "capture/recovery/WorkFolderRecovery.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/serial/Ec.h"
#include "serial/PollWaiter.h"
#include "capture/shell/SlotSettingsReader.h"
#include "capture/shell/TestSample.h"
#include "capture/parsers/registry/ParserTable.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <QMetaObject>

#include <filesystem>
#include <system_error>

namespace qz::shell {
namespace {

// The port module's messages: literal and number, ":" and the log tail, pane first, then the
// capture log. The last one is kept: when the module ends the program, it is the reason.
class ShellEcHost final : public serial::EcHost {
public:
    explicit ShellEcHost(const capture::CaptureContext& ctx) : ctx_(ctx) {}
    void PortMessage(const std::string& pane, const std::string& log) override
    {
        last_ = pane + ":" + ctx_.Tail();
        capture::LogPaneAndFile(ctx_, last_, log + ":" + ctx_.Tail());
    }
    const std::string& Last() const { return last_; }
    std::string ToPortBytes(std::string_view utf8) override { return qz::ToCp932(utf8); }
    std::optional<std::string> FromPortBytes(std::string_view bytes) override
    {
        qz::CheckedText text = qz::DecodeCp932(bytes);
        if (!text.ok()) return std::nullopt;
        return std::move(text.text);
    }

private:
    const capture::CaptureContext& ctx_;
    std::string last_;
};

} // namespace

CaptureController::CaptureController(CommandTail tail, QObject* parent) : QObject(parent), tail_(std::move(tail))
{
    ctx_.process = &process_;
    ApplyCommandTail(tail_, ctx_);
    process_.pane = [this](const std::string& line) { emit paneLine(QString::fromStdString(line)); };
    // The fatal exit may come from the worker: the end runs on the window's thread.
    process_.endProgram = [this] {
        process_.abnormalEnd = true;
        endRequested_ = true;
        QMetaObject::invokeMethod(this, [this] { End(); }, Qt::QueuedConnection);
    };
    ini_ = std::make_unique<NtIni>(std::filesystem::path(ctx_.baseFolder));
}

CaptureController::~CaptureController()
{
    stop_.Set();
    pollEnd_.Set();
    process_.ending = true;
    process_.stopFlag = true;
    JoinSerial();
    JoinPolling();
}

QString CaptureController::DateLabel() const
{
    return QString::fromStdString(ctx_.Now().DashedYmd() + " Ver " + kBuildVersion);
}

void CaptureController::Load()
{
    // The start line names the command line's patient ID and entry key.
    const std::string tail =
        ctx_.Code4() + "-" + tail_.patientId + "-" + tail_.entryKey + ":" + ctx_.Now().LogText();
    emit paneLine(QString::fromStdString("プログラム開始 --   " + tail));
    capture::CaptureLogWrite(ctx_, "0", "プログラム開始 -- " + tail, capture::LineCause::Program);
    process_.abnormalEnd = false;
    LoadStartTables();
}

void CaptureController::LoadStartTables()
{
    // The tables of a few codes, read once before communication starts and kept in the process
    // for the parsers and importers. A damaged column order file ends the program here rather
    // than at the first import.
    try {
        *process_.tables = capture::LoadStartTables(ctx_);
    } catch (const capture::ProgramEnd&) {
        // ErrEnd has logged it and asked for the end.
    }
}

void CaptureController::Start()
{
    if (ended_ || endRequested_ || serialRunning_) return;
    process_.stopFlag = false;
    stop_.Clear();
    emit communicating(true);
    ReadSlotSettings(*ini_, ctx_);
    capture::RecoverWorkFolder(ctx_);  // what a kill left, before anything new is received
    emit captionChanged(QString::fromStdString(CaptionAfterStart(ctx_)));

    const StartRow row = FindStartMode(ctx_.mcd);
    switch (row.mode) {
    case StartMode::Serial: StartSerial(row); break;
    case StartMode::Polling: StartPolling(row); break;
    case StartMode::OneShotImport: RunOneShot(row); break;
    case StartMode::Nothing: break;
    case StartMode::VersionMessage: emit message(QString::fromUtf8(kVersionMessage)); break;
    case StartMode::Unsupported:
        process_.SetEndReason(ReportUnsupported(ctx_));
        process_.abnormalEnd = true;
        End();
        break;
    }
}

std::string CaptureController::ReportUnsupported(const capture::CaptureContext& ctx)
{
    return capture::LogMessage(ctx, "システムエラー：未対応機器 -- ", capture::PaneSpacing::Wide);
}

void CaptureController::StartSerial(const StartRow& row)
{
    if (row.replyMode >= 0) replyMode_ = row.replyMode;
    capture::CaptureContext run = ctx_;
    if (!row.delimiterCode.empty()) run.settings.delimiter = std::string(row.delimiterCode);
    const bool keep = row.keepDelimiter;
    JoinSerial();
    serialRunning_ = true;
    serial_ = std::thread([this, run, keep]() mutable {
        ShellEcHost host(run);
        serial::TermiosPortOpener opener;
        serial::PollWaiter waiter(stop_);
        serial::Ec ec(host, opener, waiter);
        ec.ReplyMode = replyMode_;
        if (keep) ec.KeepDelimiter = "1";
        ReceiveLoop loop(run, ec, state_, *this);
        loop.SetParserLookup(findParser_);
        const ReceiveLoop::End end = loop.Run();
        replyMode_ = ec.ReplyMode;  // receive routines may have changed it; the next start keeps it
        // The port is the stop button's to close; here the worker that owns it does it. A loop that
        // returned by itself (an instrument no parser serves) leaves the port open until then.
        if (end == ReceiveLoop::End::Unsupported)
            while (waiter.Sleep(60000) == serial::WaitResult::Ok) {
            }
        try {
            ec.COMnClose(ec.COMn());
        } catch (...) {
        }
        serialRunning_ = false;
        if (end == ReceiveLoop::End::Fatal) {
            process_.SetEndReason(host.Last());
            process_.endProgram();
        }
    });
}

parsers::ParseReport CaptureController::RunImporter(capture::CaptureContext& ctx, std::string_view name, bool& missing,
                                                   bool once)
{
    const parsers::ParserRoutine routine = findParser_(name);
    if (!routine) {
        missing = true;
        return {};
    }
    std::lock_guard lock(state_.parseMutex);
    parsers::ParseInput input;
    input.importMemory = &importMemory_[std::string(name)];
    // A run-once import has no later tick to wait for a file to settle.
    input.importMemory->takeAtOnce = once;
    // Not const: it is given back as it is (a large input's report names thousands of files).
    parsers::ParseReport report = parsers::RunParser(routine, ctx, input);
    // The program's own log lines name the patient and entry key of the last import.
    ctx.curKanjyaId = report.kanjyaId;
    ctx.curEntryKey = report.entryKey;
    state_.NoteParse(report.kanjyaId, report.entryKey);
    if (report.endProgram) {
        process_.stopFlag = true;
        EndProgram();
    }
    return report;
}

void CaptureController::StartPolling(const StartRow& row)
{
    timerMs_ = PollingIntervalMs(ctx_.settings.interval, row.defaultIntervalMs, timerMs_);
    // A new start sets the interval anew and restarts the timer (an import in progress ends first).
    pollEnd_.Set();
    JoinPolling();
    pollEnd_.Clear();
    const int interval = timerMs_;
    const auto importers = PollingImporters(ctx_.mcd);
    polling_ = std::thread([this, interval, importers, ctx = ctx_]() mutable {
        if (interval <= 0) return;  // an interval of 0 never ticks
        serial::PollWaiter waiter(pollEnd_);
        // The next import starts a full interval after the last one ended, never during it.
        while (waiter.Sleep(interval) == serial::WaitResult::Ok) {
            bool missing = false;
            for (auto name : importers) RunImporter(ctx, name, missing);
            if (missing) {
                // The files stay in the link folder untouched until an importer serves the code.
                ReportUnsupported(ctx);
                return;
            }
        }
    });
}

void CaptureController::RunOneShot(const StartRow& row)
{
    // The import runs on the polling worker, so the window stays responsive; its outcome comes
    // back to the window thread, is logged and shown, and the program ends.
    pollEnd_.Set();
    JoinPolling();
    pollEnd_.Clear();
    polling_ = std::thread([this, name = row.oneShotImporter, ctx = ctx_]() mutable {
        bool missing = false;
        const parsers::ParseReport report = RunImporter(ctx, name, missing, true);
        QMetaObject::invokeMethod(
            this,
            [this, missing, ctx, notice = report.notice, messages = report.messages] {
                if (ended_) return;
                ctx_.curKanjyaId = ctx.curKanjyaId;
                ctx_.curEntryKey = ctx.curEntryKey;
                if (missing) {
                    process_.SetEndReason(ReportUnsupported(ctx_));
                    process_.abnormalEnd = true;
                } else {
                    process_.abnormalEnd = false;
                    // What the import told on the way comes first, one box each (already logged).
                    for (const std::string& told : messages)
                        emit outcome(QString::fromStdString(told));
                    if (!notice.empty()) {
                        // An outcome of several sentences, one per line, is logged line by line.
                        for (const std::string& line : qz::Split(notice, '\n'))
                            capture::LogMessage(ctx_, line + " -- ", capture::PaneSpacing::Wide);
                        emit outcome(QString::fromStdString(notice));
                    }
                }
                End();
            },
            Qt::QueuedConnection);
    });
}

void CaptureController::JoinSerial()
{
    if (serial_.joinable()) serial_.join();
}

void CaptureController::JoinPolling()
{
    if (polling_.joinable()) polling_.join();
}

void CaptureController::Stop()
{
    process_.stopFlag = true;
    stop_.Set();
    JoinSerial();
    // The stop button ends the port's work; the polling timer goes on importing, and the flag
    // stays set until the next start, so each tick of an import takes only its first ready input.
    emit communicating(false);
}

void CaptureController::EndProgram()
{
    QMetaObject::invokeMethod(this, [this] { End(); }, Qt::QueuedConnection);
}

void CaptureController::LogEndLine()
{
    {
        // The end line names the last parse's patient, whichever worker ran it.
        std::lock_guard lock(state_.parseMutex);
        if (state_.parsedOnce) {
            ctx_.curKanjyaId = state_.lastKanjyaId;
            ctx_.curEntryKey = state_.lastEntryKey;
        }
    }
    capture::LogMessage(ctx_, process_.abnormalEnd ? "プログラム異常終了 -- " : "プログラム終了 -- ",
                        capture::PaneSpacing::Wide, capture::LineCause::Program);
}

void CaptureController::AskImportToStop()
{
    // An import in progress holds the parse lock until it returns: it is told to stop first, so
    // that the end line (which takes that lock) does not wait for a whole input to be imported.
    process_.ending = true;
    process_.stopFlag = true;
}

void CaptureController::EndButton()
{
    // The button's own end line comes first; closing the window ends the program again, which
    // writes the line a second time.
    if (!ended_) {
        AskImportToStop();
        LogEndLine();
    }
    End();
}

void CaptureController::End()
{
    if (ended_) return;
    ended_ = true;
    AskImportToStop();
    LogEndLine();
    // A parse in progress finishes and hands its file over before the program goes.
    Stop();
    pollEnd_.Set();
    JoinPolling();
    // A fatal end shows no box, also with the window shown: the reason is in the pane and the
    // capture log, and the program ends at once (nothing waits for a user).
    emit finished(process_.abnormalEnd ? 1 : 0);
}

void CaptureController::RunTestParse()
{
    const parsers::ParserRoutine routine = findParser_("TheLab001Edit");
    if (!routine) {
        // The sample is the HbA1c analyser's: the line names its code, not the slot's (whose own
        // receptions may parse well), and the button answers with it instead of "OK".
        capture::CaptureContext sample = ctx_;
        sample.mcd = kTestSampleCode;
        emit message(QString::fromStdString(ReportUnsupported(sample)), true);
        return;
    }
    // The sample's result files go to a test folder of their own, never where the main program
    // takes results in: a made-up HbA1c must not reach a patient's record.
    const capture::CaptureContext test = TestRunContext(ctx_);
    parsers::ParseInput input;
    input.records = TestSampleFrames();
    parsers::ParseReport report;
    {
        // A fresh input of its own: the sample never mixes with a reception in progress.
        std::lock_guard lock(state_.parseMutex);
        // The sample is the HbA1c analyser's reception whatever the slot's code: it runs with that
        // member's rules.
        const parsers::ParserEntry* member = parsers::FindMember(kTestSampleCode, routine);
        report = member ? parsers::RunParser(*member, test, input) : parsers::RunParser(routine, test, input);
    }
    // A parse that failed (logged, the program going on) is not answered "OK".
    if (report.failed)
        emit message(QString::fromStdString(report.failure), true);
    else
        emit message(QStringLiteral("OK"));
}

} // namespace qz::shell
