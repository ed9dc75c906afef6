// QZ_Varnet: entry point. The window and its work are built by the program's own library.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZ_Varnet"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QZ_Varnet"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
