// Ostrel: entry point. The window and its work are built by the program's own library.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ostrel"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
