#pragma once
// The hourglass pointer over the program's windows while a window loads or a command works, and
// the default pointer again when it ends, on every way out (an early return, an exception).
#include <QCursor>
#include <QGuiApplication>

namespace qz {

class WaitPointer {
public:
    WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { restore(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

    // The default pointer now, before the scope ends (a load that shows a message box last).
    void restore()
    {
        if (on_) QGuiApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = true;
};

} // namespace qz
