#pragma once
// Access to the settings INI file with the semantics of the Windows profile functions the file was
// written for: CP932 bytes on disk (or UTF-8 text when the file starts with the UTF-8 mark, as an
// editor may save it: read and written as UTF-8, the mark kept), section and key names matched
// without regard to case, values
// trimmed and stripped of enclosing quotes, keys never deleted. A value is read whole: the profile
// functions handed back only its first 255 bytes, which cut long folder paths without a word (and
// a capture program would read another folder than the main program's loader). A write
// keeps every other byte of the file (layout, comments, order of sections and keys) and puts a new
// key at the end of its section.
//
// The main program and the capture programs read and write one file at the same time: a write
// holds an advisory lock for its read-modify-write and replaces the file atomically, so a reader
// never sees half a file and two writers never lose each other's keys.
//
// Reads go through the file's keys as last loaded: the file is read and its keys gathered once, and
// again only when the file changed (another process's write included, which replaces the file or
// changes its size or time), so a look-up costs one stat however large the file is.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class NtIni {
public:
    static constexpr const char* kFileName = "QZ_Varnet.ini";

    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };

    NtIni();
    // The file is `dataFolder`/QZ_Varnet.ini.
    explicit NtIni(std::filesystem::path dataFolder);
    // The data folder is asked for at every call, so a change of the data-folder setting takes
    // effect on the next call.
    explicit NtIni(std::function<std::filesystem::path()> dataFolder);
    // Any INI file by its full path (same semantics).
    static NtIni ForFile(std::filesystem::path file);

    std::filesystem::path path() const;

    // The value of `key` in `section`, or `def` when the file, the section or the key is missing
    // or the value holds a byte that does not decode (nothing is read with a guess; a key stored
    // with an empty value reads as ""). Never changes the file.
    std::string GetValue(std::string_view section, std::string_view key, std::string_view def) const;
    // Stores the trimmed value, creating file, section and key as needed; an empty value keeps the
    // key with nothing after "=". A value ends at its first line end (a line end would start keys
    // or sections of its own). Returns false when the file could not be written (it is then left
    // as it was).
    bool WriteValue(std::string_view section, std::string_view key, std::string_view value) const;

    // Several keys under one lock and one replacement of the file (a settings form saving).
    bool WriteValues(const std::vector<Entry>& entries) const;

    // A caller's own read-modify-write of the whole file (CP932 bytes, empty when the file is
    // missing) under the same lock; the file is replaced only when `edit` changed the bytes.
    bool Modify(const std::function<void(std::string& cp932Bytes)>& edit) const;

    // Every key of the file in file order, with values as GetValue returns them. The first
    // occurrence of a key wins, as for GetValue; a key whose value does not decode is left out.
    std::vector<Entry> ReadAll() const;

private:
    struct Cache;
    std::function<std::filesystem::path()> folder_;
    std::filesystem::path file_;
    // Shared by the copies of this object, which read the same file.
    std::shared_ptr<Cache> cache_;
};

// Exclusive advisory lock (flock) on an INI file for a read-modify-write. Files are replaced by
// rename, so once granted the holder checks that the path still names the locked file and takes
// the lock again on the new one when another writer replaced it meanwhile. Creates the file
// (empty) when missing.
class IniFileLock {
public:
    explicit IniFileLock(const std::filesystem::path& path);
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;
    bool ok() const { return fd_ >= 0; }
private:
    int fd_ = -1;
};

// The text-level work of NtIni on a whole file's bytes, for callers that hold the bytes already.
namespace ini {
// Value of section/key in the CP932 `bytes`; `found` tells a missing key from an empty value.
std::string Lookup(std::string_view bytes, std::string_view section, std::string_view key, bool& found);
// Returns the file bytes with section/key set to `value` (UTF-8, already trimmed).
std::string Update(std::string_view bytes, std::string_view section, std::string_view key,
                   std::string_view value);
// The same for several keys, in one pass over the file: the result equals applying Update for
// each change in order.
std::string UpdateMany(std::string_view bytes, const std::vector<NtIni::Entry>& changes);
// Every key in file order (first occurrence of a section/key pair only), values unquoted.
std::vector<NtIni::Entry> Entries(std::string_view bytes);
// True when the bytes are no settings text at all (NUL bytes, or not CP932, or after the UTF-8
// mark not UTF-8): such a file is read
// for what can be read, but its owner is told and a copy of it is kept before it is written.
bool Unreadable(std::string_view bytes);
// What WriteValue stores for `value`: its first line, without blanks at either end.
std::string ValueWritten(std::string_view value);
// A stored value (trimmed, quotes removed) as GetValue hands it back: blanks in front removed,
// blanks a quoted value keeps at its end kept, as the profile functions return them.
std::string ValueRead(std::string_view value);
} // namespace ini

} // namespace qz
