#include "main/mainwindow/OffGuiThread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

namespace qz::mainwindow {

void RunOffGuiThread(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop quits once it runs, also when the work ended before exec() began.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void PauseOffGuiThread(std::chrono::milliseconds d)
{
    RunOffGuiThread([d] { std::this_thread::sleep_for(d); });
}

qz::send::PageOutcome OffGuiThreadPages::Call(const std::string& pathAndQuery)
{
    qz::send::PageOutcome outcome{};
    RunOffGuiThread([&] { outcome = pages_.Call(pathAndQuery); });
    return outcome;
}

bool OffGuiThreadPages::ServerRunning()
{
    bool running = false;
    RunOffGuiThread([&] { running = pages_.ServerRunning(); });
    return running;
}

} // namespace qz::mainwindow
