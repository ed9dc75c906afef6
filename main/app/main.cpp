// QZ_Varnet: entry point. The window and its work are built by the program's own library.
#include "main/app/EntryServices.h"
#include "main/app/HealthCheckServices.h"
#include "main/app/MasterServices.h"
#include "main/app/OrderServices.h"
#include "main/app/PatientServices.h"
#include "main/app/PrintServices.h"
#include "main/app/SettingsServices.h"
#include "main/mainwindow/MainWindow.h"

#include "base/ui/JapaneseUi.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZ_Varnet"));
    qz::UseJapanese(app);

    qz::mainwindow::MainWindowOptions options;
    options.binFolder = QCoreApplication::applicationDirPath().toStdString();
    qz::mainwindow::MainWindow* windowPtr = nullptr;
    qz::app::InstallOrderServices(options.services, windowPtr);
    qz::app::InstallPatientServices(options.services, windowPtr);
    qz::app::InstallPrintServices(options.services, windowPtr);
    qz::app::InstallSettingsServices(options.services, windowPtr);
    qz::app::InstallEntryServices(options.services, windowPtr);
    qz::app::InstallHealthCheckServices(options.services, windowPtr);
    qz::app::InstallMasterServices(options.services, windowPtr);
    qz::mainwindow::MainWindow window(std::move(options));
    windowPtr = &window;
    if (!window.startUp()) return 1;

    // A stop request from the session (logout, service stop) ends the program through the same
    // shutdown as the close box: capture programs stopped, database closed, end line logged.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window] { window.close(); });
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.shutDown(); });
    return app.exec();
}
