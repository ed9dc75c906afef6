/*
 * Turns SIGTERM and SIGINT into a flag for polling and a pipe byte that wakes the event loop;
 * RequestEnd sets the flag alone.
 */
#include "main/mainwindow/EndRequest.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qz::mainwindow {

namespace {

std::atomic<bool> g_end{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");
int g_pipe[2] = {-1, -1};

extern "C" void OnEndSignal(int)
{
    g_end.store(true);
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

int InstallEndSignal()
{
    // Made before the handlers, which write to it; non-blocking, so a full pipe cannot stall a
    // handler.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return g_pipe[0];
}

bool EndRequested() { return g_end.load(); }

void RequestEnd() { g_end.store(true); }

} // namespace qz::mainwindow
