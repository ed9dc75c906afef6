#pragma once
// The socket capture program without its window: start-up values, settings, the one end point, the
// buttons' actions and the end. The window (SocketWindow) and the entry point drive it.
//
// Usage:
//   SocketCapture app(qz::shell::ParseCommandTail(args));
//   app.Load();                        // start lines, settings, TCP server listening (a local port
//                                      // that is no number is logged; the program goes on)
//   app.ChooseKind(EndpointKind::Udp, localIp, localPortText);
//   app.StartLink(remoteIp, remotePortText);
//   app.End();                         // end lines once, link closed, `ended` called
#include <functional>
#include <memory>
#include <string>

#include "capture/common/CaptureContext.h"
#include "capture/shell/CommandTail.h"
#include "capturesocket/core/GlucoseExchange.h"
#include "capturesocket/net/Endpoints.h"

namespace qz::socketcap {

struct LinkSettings {
    std::string localIp, localPort, remoteIp, remotePort;  // as read: the window's four boxes
    std::string name2;                                     // caption name ("" -> Name)
};

class SocketCapture {
public:
    explicit SocketCapture(const shell::CommandTail& tail);
    ~SocketCapture();

    // Writes the start lines, reads the settings and makes the TCP server listen. A server that
    // cannot listen on its port (taken, or not this machine's) ends the program abnormally, with
    // the reason in the capture log: nothing else would ever make it listen. A port text that is
    // no number is logged and the program goes on, as at every choice of kind.
    void Load();
    bool ShowWindow() const { return ctx_.display == "1"; }
    std::string Caption() const;
    const LinkSettings& Link() const { return link_; }

    // The buttons. Failures are written to the end point's log with mode 'E'; none is thrown.
    // False when the end point could not be readied (logged).
    bool ChooseKind(EndpointKind kind, const std::string& localIp, const std::string& localPortText);
    // False when the start failed (logged): the buttons then keep their state.
    bool StartLink(const std::string& remoteIp, const std::string& remotePortText);
    void StopLink();
    // The normal end (or the abnormal one when the flag is set): end lines once, link closed, then
    // `ended` with the exit status (1 after an abnormal end). Later calls do nothing.
    void End();

    CSocket* Endpoint() const { return endpoint_.get(); }
    capture::CaptureContext& Context() { return ctx_; }
    capture::CaptureProcess& Process() { return process_; }
    std::function<void(int)> ended;

private:
    void Fail(const std::string& handler, const std::exception& e);
    // Runs a button's step; a failure is logged as the handler's, the steps after it are not run.
    template <typename F>
    bool Guard(const std::string& handler, F step);

    capture::CaptureProcess process_;
    capture::CaptureContext ctx_;
    GlucoseExchange exchange_{ctx_};
    LinkSettings link_;
    std::unique_ptr<CSocket> endpoint_;
    std::string lastFailure_;  // the text of the last failure logged, "<number>=<description>"
    bool endDone_ = false;
};

// A port text as a number; nullopt when it is none.
std::optional<std::int32_t> PortNumber(const std::string& text);

} // namespace qz::socketcap
