/*
 * Keeps setting texts in a map keyed by case-folded section and key, in front of an ini file. Load
 * and LoadAll carry values from the file into the map, Write carries one to both, and Get, Has and
 * All answer from the map alone. Readers of the map share the lock; Set takes it exclusively.
 */
#include "base/foundation/Settings.h"

#include "base/foundation/Text.h"

#include <cctype>
#include <mutex>

namespace qz {
Settings::Settings(const Settings& other)
{
    std::shared_lock lock(other.mutex_);
    ini_ = other.ini_;
    values_ = other.values_;
}

Settings& Settings::operator=(const Settings& other)
{
    if (this == &other) return *this;
    // Copied out under the other object's lock and moved in under this one's: the two are never
    // held together, so two threads assigning a to b and b to a cannot deadlock.
    std::map<std::string, NtIni::Entry> values;
    NtIni ini;
    {
        std::shared_lock lock(other.mutex_);
        values = other.values_;
        ini = other.ini_;
    }
    std::unique_lock lock(mutex_);
    values_ = std::move(values);
    ini_ = std::move(ini);
    return *this;
}

void Settings::setIni(NtIni ini)
{
    std::unique_lock lock(mutex_);
    ini_ = std::move(ini);
}

std::string Settings::Fold(std::string_view section, std::string_view key)
{
    std::string out;
    out.reserve(section.size() + key.size() + 1);
    for (char c : section) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Keeps pairs apart: without it "ab" + "c" and "a" + "bc" would share one key.
    out += '\x1f';
    for (char c : key) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Settings::Get(std::string_view section, std::string_view key) const
{
    return Get(section, key, "");
}

std::string Settings::Get(std::string_view section, std::string_view key, std::string_view def) const
{
    std::shared_lock lock(mutex_);
    auto it = values_.find(Fold(section, key));
    return it == values_.end() ? std::string(def) : it->second.value;
}

bool Settings::Has(std::string_view section, std::string_view key) const
{
    std::shared_lock lock(mutex_);
    return values_.count(Fold(section, key)) != 0;
}

void Settings::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::unique_lock lock(mutex_);
    auto& e = values_[Fold(section, key)];
    // The spelling of the first Set stays; a later one in other case changes the value alone.
    if (e.key.empty()) e = {std::string(section), std::string(key), {}};
    e.value = std::string(value);
}

std::string Settings::Load(std::string_view section, std::string_view key, std::string_view def)
{
    std::string value = ini_.GetValue(section, key, def);
    // A default is held too, so Has answers true afterwards even for a key the file lacks.
    Set(section, key, value);
    return value;
}

void Settings::LoadAll()
{
    for (const auto& e : ini_.ReadAll()) Set(e.section, e.key, e.value);
}

bool Settings::Write(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string v = ini::ValueWritten(value);
    Set(section, key, v);
    return ini_.WriteValue(section, key, v);
}

std::vector<NtIni::Entry> Settings::All() const
{
    std::shared_lock lock(mutex_);
    std::vector<NtIni::Entry> out;
    out.reserve(values_.size());
    for (const auto& [k, e] : values_) out.push_back(e);
    return out;
}

} // namespace qz
