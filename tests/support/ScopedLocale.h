#pragma once
// Runs a test's block under another C library locale (every category) and restores the one before,
// so a test can show that a unit writes the same text under the sites' ja_JP.UTF-8 as under C.
#include <clocale>
#include <string>

namespace qz::test {

// The locale the sites run under (scripts/install-deps.sh generates it).
inline constexpr const char* kSiteLocale = "ja_JP.UTF-8";

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name = kSiteLocale) : before_(std::setlocale(LC_ALL, nullptr))
    {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    // False when the locale is not installed on this machine.
    bool active() const { return active_; }

private:
    std::string before_;
    bool active_ = false;
};

} // namespace qz::test
