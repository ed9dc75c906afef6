// Ostrel: the serial capture program. Started by the main program with the slot's command line;
// shows its window only when the display flag is "1", and stops cleanly on SIGTERM.
#include "capture/shell/CaptureController.h"
#include "capture/shell/CaptureWindow.h"
#include "capture/shell/CommandTail.h"
#include "base/foundation/EndReason.h"
#include "base/foundation/Files.h"
#include "capture/common/CaptureLog.h"

#include "capture/endsignal/EndSignal.h"
#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);
    QApplication::setQuitOnLastWindowClosed(false);

    qz::shell::CaptureController controller(qz::shell::ParseCommandTail(args));
    // Links and special files that the folder walks leave are noted in the capture log.
    qz::SetLeftEntryLog([&controller](const std::string& m) { qz::capture::CaptureLogWrite(controller.Context(), "0", m); });
    qz::shell::CaptureWindow window(controller);
    QObject::connect(&controller, &qz::shell::CaptureController::finished, &app, [&controller](int code) {
        // The program that started this one reads why it ended from its error output.
        if (code != 0) qz::WriteEndReason(stderr, controller.EndReason());
        QCoreApplication::exit(code);
    });

    // SIGTERM from the main program: the same clean end as the end button (the port is closed and a
    // parse in progress hands its file over first).
    qz::capture::InstallEndSignal(app, [&controller] { controller.End(); });

    QTimer::singleShot(0, &app, [&] {
        controller.Load();
        if (controller.ShowWindow()) window.show();
        controller.Start();
    });
    return app.exec();
}
