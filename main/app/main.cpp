// QZ_Varnet: entry point. The window and its work are built by the program's own library.
#include "main/app/EntryServices.h"
#include "main/app/HealthCheckServices.h"
#include "main/app/MasterServices.h"
#include "main/app/OrderServices.h"
#include "main/app/PatientServices.h"
#include "main/app/PrintServices.h"
#include "main/app/SettingsServices.h"
#include "main/mainwindow/EndRequest.h"
#include "main/mainwindow/MainWindow.h"

#include "base/ui/DefaultButtons.h"
#include "base/ui/JapaneseUi.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // First of all: a stop request from the session (logout, service stop) during the start is
    // kept and honoured as soon as the start is through.
    const int endSignal = qz::mainwindow::InstallEndSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZ_Varnet"));
    qz::UseJapanese(app);
    qz::PressOnlyDefaultButtonsOnEnter(app);

    // The stop request ends the program through the same shutdown as the close box: capture
    // programs stopped, database closed, end line logged. The event loop is left first (nested
    // ones included: a message box of the start, a wait of a send), so the shutdown never runs in
    // the middle of an import or a send; those stop by themselves on the same request.
    if (endSignal >= 0) {
        auto* notifier = new QSocketNotifier(endSignal, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [endSignal] {
            char buf[16];
            while (::read(endSignal, buf, sizeof buf) > 0) {
            }
            QCoreApplication::exit(0);
        });
    }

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
    const bool started = window.startUp();
    if (qz::mainwindow::EndRequested()) {
        window.shutDown();
        return 0;
    }
    if (!started) return 1;

    const int code = app.exec();
    window.shutDown();
    return code;
}
