#pragma once
// The one settings object of a program: every value of QZ_Varnet.ini that the program uses, by
// section and key (matched without regard to case, as in the file), all text. The settings loader
// fills it once at start through NtIni; settings forms change values with Write, which updates the
// object and the file together. Code that only reads settings takes a `const Settings&`.
#include "base/foundation/NtIni.h"

#include <filesystem>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class Settings {
public:
    Settings() = default;
    explicit Settings(NtIni ini) : ini_(std::move(ini)) {}
    Settings(const Settings& other);
    Settings& operator=(const Settings& other);

    void setIni(NtIni ini);
    const NtIni& ini() const { return ini_; }

    // The value held for section/key; "" when none is held.
    std::string Get(std::string_view section, std::string_view key) const;
    // The value held, or `def` when none is held (a held empty value is returned as "").
    std::string Get(std::string_view section, std::string_view key, std::string_view def) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Changes the value held; the file is not touched.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // Reads section/key through NtIni (`def` when the file lacks it), holds and returns it.
    std::string Load(std::string_view section, std::string_view key, std::string_view def);
    // Holds every key of the file (values as NtIni reads them).
    void LoadAll();
    // Holds the value as the file will store it (first line, trimmed) and writes it. Returns
    // false when the file could not be written; the value is held either way.
    bool Write(std::string_view section, std::string_view key, std::string_view value);

    // Every held value, sorted by section and key (case-folded).
    std::vector<NtIni::Entry> All() const;

    // The data folder (`User`/`AppPath`).
    std::filesystem::path DataFolder() const { return Get("User", "AppPath"); }

private:
    static std::string Fold(std::string_view section, std::string_view key);

    NtIni ini_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, NtIni::Entry> values_;
};

} // namespace qz
