#pragma once
// Waits on a condition while the test's own Qt event loop runs (queued signals, timers, results
// that come back to a window), with a generous bound. Never a substitute for a condition.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace qz::test {

template <typename F>
bool EventsUntil(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace qz::test
