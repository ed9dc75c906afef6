#pragma once
// The data folder of the main program (qz::DefaultDataFolder(): $XDG_DATA_HOME/QZ_Varnet): settings, logs, databases,
// settings tables and the hand-over folders the capture programs write into. Created private to
// the user (0700): the databases hold patients' data and SQLite has no password.
#include <filesystem>
#include <optional>
#include <string>

namespace qz::mainwindow {

// Makes the data folder below `parent` with its hand-over subfolders, fresh databases with the
// project's schema where none exist, and QZ_KIJYUN.DAT copied from `shareFolder` when shipped and
// missing. Existing files are never replaced. Failures are left for CheckDataFolders to report.
// Returns the data folder.
std::filesystem::path PrepareDataFolder(const std::filesystem::path& parent,
                                        const std::filesystem::path& shareFolder);

// The first missing folder of the start-up's checks: 0 the data folder itself, 2..5 QZ_CommOut,
// QZ_CommOut2, QZ_CommWK, QZ_CommOut3 (the numbers of their messages); nullopt when all exist.
std::optional<int> CheckDataFolders(const std::filesystem::path& dataFolder);

// The folder of files shipped with the programs: <bin>/../share/qz-varnet.
std::filesystem::path ShareFolder(const std::filesystem::path& binFolder);

// One running main program per data folder: an exclusive lock on a file in the folder, held for
// the life of the object (the system drops it when the process dies, so no stale lock remains).
class InstanceLock {
public:
    explicit InstanceLock(const std::filesystem::path& dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // False when another instance holds the folder, or when the lock file cannot be made.
    bool acquired() const { return fd_ >= 0; }
    // True only when another instance holds the folder (a folder that cannot be made is the
    // folder check's to report).
    bool heldElsewhere() const { return heldElsewhere_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

} // namespace qz::mainwindow
