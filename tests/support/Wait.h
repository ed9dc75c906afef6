#pragma once
// Waits on a condition with a generous bound, for end-to-end tests that watch another process
// (a file appearing, a row stored). Polls; never used as a substitute for a condition.
#include <chrono>
#include <thread>

namespace qz::test {

template <typename F>
bool WaitFor(F done, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace qz::test
