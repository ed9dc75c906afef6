#include "main/send/core/SendEnvironment.h"

#include "base/foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace qz::send {

namespace {
std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}
std::string MapKey(std::string_view section, std::string_view key)
{
    return Lower(section) + '\x1f' + Lower(key);
}
} // namespace

std::string MapSettings::Get(std::string_view section, std::string_view key) const
{
    auto it = values_.find(MapKey(section, key));
    return it == values_.end() ? std::string() : it->second;
}

void MapSettings::Set(std::string_view section, std::string_view key, std::string_view value)
{
    values_[MapKey(section, key)] = std::string(value);
}

std::string HeldSettings::Get(std::string_view section, std::string_view key) const
{
    return settings_.Get(section, key);
}

std::string HeldSettings::FileValue(std::string_view section, std::string_view key) const
{
    return settings_.ini().GetValue(section, key, "");
}

std::chrono::system_clock::time_point SendEnvironment::Now() const
{
    return clock ? clock() : std::chrono::system_clock::now();
}

void SendEnvironment::Sleep(std::chrono::milliseconds d) const
{
    if (sleep) sleep(d);
    else std::this_thread::sleep_for(d);
}

} // namespace qz::send
