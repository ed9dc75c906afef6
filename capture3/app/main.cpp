// Ostrel3: the network capture program. Takes the capture-program command line, listens on the
// slot's port, shows its window only when the display flag is "1", and ends cleanly on SIGTERM.
// A listener that cannot be had ends it with a non-zero status and the reason on standard error.
#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include "capture/endsignal/EndSignal.h"
#include "capture/shell/CommandTail.h"
#include "capture3/shell/Ostrel3.h"
#include "capture3/shell/Ostrel3Window.h"
#include "base/foundation/EndReason.h"
#include "base/foundation/Files.h"
#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"
#include "capture/common/CaptureLog.h"

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel3"));
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);
    QApplication::setQuitOnLastWindowClosed(false);

    qz::capture3::Ostrel3 capture(qz::shell::ParseCommandTail(args));
    // Links and special files that the folder walks leave are noted in the capture log.
    qz::SetLeftEntryLog([&capture](const std::string& m) { qz::capture::CaptureLogWrite(capture.Context(), "0", m); });
    qz::capture3::Ostrel3Window window(capture);
    capture.Process().pane = [&window](const std::string& line) {
        const QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(&window, [&window, text] { window.AddPaneLine(text); }, Qt::QueuedConnection);
    };
    capture.ended = [&capture](int code) {
        if (code != 0) qz::WriteEndReason(stderr, capture.Process().EndReason());
        QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
    };
    qz::capture::InstallEndSignal(app, [&capture] { capture.End(); });

    QTimer::singleShot(0, &app, [&] {
        if (capture.ShowWindow()) window.show();
        capture.Start();
    });
    return app.exec();
}
