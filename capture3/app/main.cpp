// Ostrel3: entry point. The window and its work are built by the program's own library.
#include "main/foundation/JapaneseUi.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel3"));
    qz::UseJapanese(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ostrel3"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
