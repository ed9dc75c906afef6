#pragma once
// The network capture program without its window: start values, the slot's settings, the item
// table, the listener and the end.
//
// Usage:
//   Ostrel3 app(qz::shell::ParseCommandTail(args));
//   app.Start();                  // start line, settings, listening; a failure ends it (non-zero)
//   app.Listen();                 // the connect button: settings read again, listening (a
//                                 // listener already there and its connections stay)
//   app.Release();                // the release button
//   app.End();                    // end line once, connections closed, `ended(code)` called
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/common/CaptureContext.h"
#include "capture/shell/CommandTail.h"
#include "capture3/server/LinkServer.h"

namespace qz::capture3 {

struct NetSettings {
    std::string name2;       // window caption ("" -> Name)
    std::string remotePort;  // the port listened on
    std::string localIp;     // the address listened on ("" -> every interface)
    std::string remoteIp;    // the only peer served ("" -> any)
};

// The parser of a code as this program knows it.
parsers::ParserRoutine FindParser(const std::string& code4);

class Ostrel3 {
public:
    explicit Ostrel3(const shell::CommandTail& tail);
    ~Ostrel3();

    void Start();
    // The window's test buttons. "TEST": the four RoundUp results its message boxes show.
    static std::vector<std::string> RoundUpTest();
    // "rec": the vital-signs monitor's message kept as gazou/1.txt in the data folder, read as
    // UTF-8 and parsed by the monitor's parser. Its results go to the test folder, never to the
    // hand-over folder. Empty when it was parsed, else why not (for a message box).
    std::string ParseRecordedMessage();
    // Reads the settings again, listens when not listening yet and says it waits; a failure to
    // listen or an unserved code ends the program abnormally.
    void Listen();
    void Release();
    // Ends once: the end line (abnormal when the flag is set), connections closed, `ended`.
    void End();

    bool ShowWindow() const { return ctx_.display == "1"; }
    std::string Caption() const { return "(" + ctx_.mcd + ") " + net_.name2; }
    capture::CaptureContext& Context() { return ctx_; }
    capture::CaptureProcess& Process() { return process_; }
    LinkServer& Server() { return *server_; }

    // Called once at the end with the exit code (0, or 1 after an abnormal end).
    std::function<void(int)> ended;
    // Told the window's caption each time the settings are read.
    std::function<void(const std::string&)> captionChanged;
    // Told when the program releases: by the release button, and before every connection request
    // after the first, which the program serves as a release followed by a connect.
    std::function<void()> released;

private:
    void ReadSettings();
    // The connect step: settings, caption, listener (when `listen`), the waiting line, the code's
    // check and its tables. Also run for every connection request after the first.
    void Open(bool listen);
    bool StartListening();
    // The fatal exit: the abnormal-end line with the reason, then the end.
    void Fail(const std::string& why);
    // Closes every connection and calls `ended`, once.
    void Finish();

    capture::CaptureProcess process_;
    capture::CaptureContext ctx_;
    NetSettings net_;
    std::unique_ptr<LinkServer> server_;
    bool endDone_ = false;
};

} // namespace qz::capture3
