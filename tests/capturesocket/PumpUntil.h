#pragma once
// Runs the test's own event loop until a condition holds, at most a generous bound, for tests that
// serve sockets on the loopback in the test's process.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace qz::socketcap::test {

template <typename F>
bool PumpUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace qz::socketcap::test
