// Ostrel2: the bidirectional serial capture program. Started by the main program with the slot's
// command line; shows its window only when the display flag is "1", and ends cleanly on SIGTERM.
#include "capture/endsignal/EndSignal.h"
#include "capture/shell/CommandTail.h"
#include "capture2/shell/Ostrel2Controller.h"
#include "capture2/shell/Ostrel2Window.h"
#include "base/foundation/EndReason.h"
#include "base/foundation/Files.h"
#include "capture/common/CaptureLog.h"
#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel2"));
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);
    QApplication::setQuitOnLastWindowClosed(false);

    qz::capture2::Ostrel2Controller controller(qz::shell::ParseCommandTail(args));
    // Links and special files that the folder walks leave are noted in the capture log.
    qz::SetLeftEntryLog([&controller](const std::string& m) { qz::capture::CaptureLogWrite(controller.Context(), "0", m); });
    qz::capture2::Ostrel2Window window(controller);
    QObject::connect(&controller, &qz::capture2::Ostrel2Controller::finished, &app, [&controller](int code) {
        // The program that started this one reads why it ended from its error output.
        if (code != 0) qz::WriteEndReason(stderr, controller.EndReason());
        QCoreApplication::exit(code);
    });
    // SIGTERM from the main program: the same end as the end button (the loop stops between two
    // steps, the port closes, the end is logged).
    qz::capture::InstallEndSignal(app, [&controller] { controller.End(); });

    QTimer::singleShot(0, &app, [&] {
        controller.Load();
        if (controller.ShowWindow()) window.ShowAtRunSize();
        controller.Start();
    });
    return app.exec();
}
