#pragma once
// Many reads and writes of the settings file as one unit of work. The loader touches hundreds of
// keys at a first start; one locked rewrite per key would make the start slow and let a capture
// program's write land between ours. Reads see the writes made so far; Commit() takes the file's
// lock, applies the writes in one pass on the file as it is then (so a key another program wrote
// meanwhile is kept) and replaces the file once. The file is read and parsed once, so a huge line
// costs one pass, not one per key.
#include "base/foundation/NtIni.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::mainwindow {

class IniEditor {
public:
    explicit IniEditor(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    bool existed() const { return existed_; }
    // Where the copy of a file that is no settings text was kept (empty when the file was fine).
    // What can be read of such a file is still used; the copy is made before anything is written
    // and never replaced, so it holds the file as it was found the first time.
    const std::filesystem::path& unreadableCopy() const { return unreadableCopy_; }

    // The value as NtIni::GetValue reads it, or "" when the key is missing.
    std::string Get(std::string_view section, std::string_view key) const;
    void Write(std::string_view section, std::string_view key, std::string_view value);

    // Writes the pending changes; true when nothing was pending or the file was replaced.
    bool Commit();
    // Forgets the pending changes: reads see the file as it was read (or last written).
    void Discard();

private:
    void Parse() const;

    std::filesystem::path file_;
    std::string bytes_;  // the file's bytes when read (or last written)
    std::vector<NtIni::Entry> pending_;
    // Values by "section\nkey" (ASCII case folded), parsed once per file instead of per read.
    mutable std::unordered_map<std::string, std::string> values_;
    mutable bool parsed_ = false;
    bool existed_ = false;
    std::filesystem::path unreadableCopy_;
};

} // namespace qz::mainwindow
