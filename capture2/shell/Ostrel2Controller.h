#pragma once
// Ostrel2's work behind its window: start-up, the settings and port of each start of
// communication, the protocol loop of the instrument code on the receive worker, stop, end and
// close, and what the terminal panel may do with the port while no loop holds it. The window
// shows what this emits and forwards its buttons here.
#include "capture/common/CaptureContext.h"
#include "capture/shell/CommandTail.h"
#include "capture2/loops/LoopTable.h"
#include "capture2/port/PortSettings.h"
#include "base/foundation/NtComm.h"
#include "serial/StopEvent.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qz {
class NtIni;
}

namespace qz::capture2 {

inline constexpr const char* kOstrel2Version = "20200416";

class Ostrel2Controller : public QObject {
    Q_OBJECT
public:
    using LoopLookup = std::function<const LoopRow*(std::string_view code)>;

    explicit Ostrel2Controller(shell::CommandTail tail, QObject* parent = nullptr);
    ~Ostrel2Controller() override;

    // The load: the start line. Communication starts with Start().
    void Load();
    // "通信開始": reads the settings, opens the port and runs the loop of the code.
    void Start();
    // "通信終了": ends the loop and closes the port; the window stays.
    void Stop();
    // "終  了": logs the end, stops, then closes.
    void End();
    // The window's close (also after End and the fatal exit): stops when communicating, then
    // emits finished().
    void Close();

    // The display flag compared as a number: "1" (or "01") shows the window.
    bool ShowWindow() const;
    QString DateLabel() const;
    bool PortConnected() const { return connected_; }
    // True from Start() until Stop(): a protocol loop holds the port.
    bool LoopHoldsPort() const { return holding_; }
    // Why the program ends abnormally (empty when it does not).
    std::string EndReason() const { return process_.abnormalEnd ? process_.EndReason() : std::string(); }
    capture::CaptureContext& Context() { return ctx_; }
    void SetLoopLookup(LoopLookup lookup) { findLoop_ = std::move(lookup); }

    // The port-settings lists' selection: set by each start from the settings, changed by the
    // panel only while the port is closed.
    const PortChoice& Choice() const { return choice_; }
    bool SetChoice(const PortChoice& choice);

    // The terminal panel. Connect, purge and send act only while no loop holds the port; false
    // when they did nothing.
    bool PanelConnect();
    bool PanelClearRead();
    bool PanelClearWrite();
    bool PanelSend(const std::string& bytes);
    // Bytes that arrived while the panel holds the port (empty otherwise).
    std::string PanelRead();
    int PanelFd();
    void SetRts(bool on);
    void SetDtr(bool on);
    bool Cts();
    bool Dsr();

signals:
    void paneLine(const QString& line);
    void captionChanged(const QString& caption);
    void communicating(bool on);
    void portChanged(bool connected);
    void choiceChanged();
    void finished(int exitCode);

private:
    // The start of communication after the settings; false when the program ends instead.
    bool Connect();
    void Disconnect();
    void StopSequence();
    void RunLoop(const LoopRow* row);
    void JoinWorker();
    std::string ShortTail() const;
    // A failure that ends the program: logged as the fatal exit logs it, then Close().
    void FailAndClose(const std::string& errText);

    shell::CommandTail tail_;
    capture::CaptureProcess process_;
    capture::CaptureContext ctx_;
    std::unique_ptr<NtIni> ini_;
    LoopLookup findLoop_ = [](std::string_view code) { return FindLoop(code); };
    PortChoice choice_;
    std::string orderPath_, orderPath2_;
    NtComm port_;
    // The worker's copy of the context; its patient ID and entry key come back after the join.
    std::unique_ptr<capture::CaptureContext> runCtx_;

    serial::StopEvent stop_;
    std::thread worker_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> holding_{false};
    bool ended_ = false;
    bool closed_ = false;
};

} // namespace qz::capture2
