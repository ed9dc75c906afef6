#pragma once
// The capture program's work behind its window: start-up, start of communication by instrument
// code, the receive worker (serial loop or polling timer), stop and end. The window only shows
// what this emits and forwards its buttons here.
#include "capture/common/CaptureContext.h"
#include "capture/parsers/ImportCycle.h"
#include "serial/StopEvent.h"
#include "capture/shell/CommandTail.h"
#include "capture/shell/ReceiveLoop.h"
#include "capture/shell/StartModes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace qz {
class NtIni;
}

namespace qz::shell {

inline constexpr const char* kBuildVersion = "20200416";

class CaptureController : public QObject, private LoopHost {
    Q_OBJECT
public:
    explicit CaptureController(CommandTail tail, QObject* parent = nullptr);
    ~CaptureController() override;

    // The load step up to the start of communication: state, start lines.
    void Load();
    // "通信開始": reads the settings and starts what the instrument code runs.
    void Start();
    // "通信終了": ends the serial loop (its port is closed); the polling timer keeps running.
    void Stop();
    // "終  了" and the close request: logs the end, stops everything, then emits finished().
    void End();
    // The end button: its end line, then the end that closing the window runs (with its own line).
    void EndButton();
    // "テスト用": runs the parser of code 2910 on the built-in sample, with marked records.
    void RunTestParse();

    // Where parsers and importers are found (the parsers' registration table unless replaced).
    void SetParserLookup(ParserLookup lookup) { findParser_ = std::move(lookup); }

    bool ShowWindow() const { return tail_.display == "1"; }
    QString DateLabel() const;
    // Why the program ends abnormally (empty when it does not, or no reason was recorded).
    std::string EndReason() const { return process_.abnormalEnd ? process_.EndReason() : std::string(); }
    capture::CaptureContext& Context() { return ctx_; }
    // Interval the polling timer runs with (ms), 0 when it never ticks.
    int PollingInterval() const { return timerMs_; }

signals:
    void paneLine(const QString& line);
    void captionChanged(const QString& caption);
    void communicating(bool on);
    // A message box for the user; `error` ones carry the error icon.
    void message(const QString& text, bool error = false);
    // A run-once import's box (each thing it told on the way, then its outcome): the window shows
    // it, hidden or not, and waits for OK; after the outcome the program ends.
    void outcome(const QString& text);
    void finished(int exitCode);

private:
    void EndProgram() override;  // from the receive worker (ID entry modes 2 and 3)
    void LoadStartTables();
    void LogEndLine();
    void AskImportToStop();
    void StartSerial(const StartRow& row);
    void StartPolling(const StartRow& row);
    void RunOneShot(const StartRow& row);
    // Logs "システムエラー：未対応機器" for ctx's code; returns the pane text.
    std::string ReportUnsupported(const capture::CaptureContext& ctx);
    void JoinSerial();
    void JoinPolling();
    parsers::ParseReport RunImporter(capture::CaptureContext& ctx, std::string_view name, bool& missing,
                                     bool once = false);

    CommandTail tail_;
    capture::CaptureProcess process_;
    capture::CaptureContext ctx_;
    ShellState state_;
    std::unique_ptr<NtIni> ini_;
    ParserLookup findParser_ = RegisteredParser;
    // What the polling ticks saw in the link folder, per importer (a file is read once it is steady).
    std::map<std::string, parsers::ImportMemory, std::less<>> importMemory_;
    int replyMode_ = 0;
    int timerMs_ = kTimerDesignIntervalMs;
    bool ended_ = false;

    serial::StopEvent stop_;     // the stop button: ends every wait of the serial worker
    serial::StopEvent pollEnd_;  // the end of the program: ends the polling timer
    std::thread serial_;
    std::thread polling_;
    std::atomic<bool> serialRunning_{false};
    std::atomic<bool> endRequested_{false};  // the fatal exit asked for the end
};

} // namespace qz::shell
