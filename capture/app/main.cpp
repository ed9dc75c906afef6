// Ostrel: the serial capture program. Started by the main program with the slot's command line;
// shows its window only when the display flag is "1", and stops cleanly on SIGTERM.
#include "capture/shell/CaptureController.h"
#include "capture/shell/CaptureWindow.h"
#include "capture/shell/CommandTail.h"
#include "main/foundation/EndReason.h"

#include "main/foundation/JapaneseUi.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    qz::UseJapanese(app);
    QApplication::setQuitOnLastWindowClosed(false);

    qz::shell::CaptureController controller(qz::shell::ParseCommandTail(args));
    qz::shell::CaptureWindow window(controller);
    QObject::connect(&controller, &qz::shell::CaptureController::finished, &app, [&controller](int code) {
        // The program that started this one reads why it ended from its error output.
        if (code != 0) qz::WriteEndReason(stderr, controller.EndReason());
        QCoreApplication::exit(code);
    });

    // SIGTERM from the main program: the same clean end as the end button (the port is closed and a
    // parse in progress hands its file over first).
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction sa {};
        sa.sa_handler = OnTerminate;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&controller] {
            char buf[16];
            while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
            }
            controller.End();
        });
    }

    QTimer::singleShot(0, &app, [&] {
        controller.Load();
        if (controller.ShowWindow()) window.show();
        controller.Start();
    });
    return app.exec();
}
