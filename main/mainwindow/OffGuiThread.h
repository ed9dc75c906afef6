#pragma once
// Long waits of a send (the local web pages, the eye instruments' pause before a page) run on a
// thread of their own, so that the window keeps painting while the send waits. The window takes no
// input meanwhile (a click is handled once the wait is over) and the main timer does not tick in
// the middle of a send: nothing of the program runs beside it.
#include <chrono>
#include <functional>
#include <string>

#include "main/send/core/SendEnvironment.h"

namespace qz::mainwindow {

// Runs `work` on another thread and returns when it is done; the calling (GUI) thread serves its
// events meanwhile, user input excepted.
void RunOffGuiThread(const std::function<void()>& work);

// A pause of a send, waited off the GUI thread.
void PauseOffGuiThread(std::chrono::milliseconds d);

// The local pages of the linked product, each request waited off the GUI thread.
class OffGuiThreadPages : public qz::send::LocalPages {
public:
    explicit OffGuiThreadPages(qz::send::LocalPages& pages) : pages_(pages) {}
    qz::send::PageOutcome Call(const std::string& pathAndQuery) override;
    bool ServerRunning() override;

private:
    qz::send::LocalPages& pages_;
};

} // namespace qz::mainwindow
