// OstrelS: the socket capture program of the glucose analyser. Takes the capture-program command
// line, listens as TCP server from the start, shows its window only when the display flag is "1",
// and ends cleanly on SIGTERM. An abnormal end ends it with a non-zero status and the reason on
// standard error.
#include <QApplication>
#include <QTimer>

#include "capture/endsignal/EndSignal.h"
#include "capture/shell/CommandTail.h"
#include "capturesocket/shell/SocketCapture.h"
#include "capturesocket/shell/SocketWindow.h"
#include "base/foundation/EndReason.h"
#include "base/foundation/Files.h"
#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"
#include "capture/common/CaptureLog.h"

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OstrelS"));
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);
    QApplication::setQuitOnLastWindowClosed(false);

    qz::socketcap::SocketCapture capture(qz::shell::ParseCommandTail(args));
    // Links and special files that the folder walks leave are noted in the capture log.
    qz::SetLeftEntryLog([&capture](const std::string& m) { qz::capture::CaptureLogWrite(capture.Context(), "0", m); });
    qz::socketcap::SocketWindow window(capture);
    capture.Process().pane = [&window](const std::string& line) {
        window.AddPaneLine(QString::fromStdString(line));
    };
    capture.Process().endProgram = [&capture] { capture.End(); };
    capture.ended = [&capture](int code) {
        if (code != 0) qz::WriteEndReason(stderr, capture.Process().EndReason());
        QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
    };
    qz::capture::InstallEndSignal(app, [&capture] { capture.End(); });

    QTimer::singleShot(0, &app, [&] {
        capture.Load();
        window.FillFromSettings();
        if (capture.ShowWindow()) window.show();
    });
    return app.exec();
}
