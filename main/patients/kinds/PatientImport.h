#pragma once
// The patient files that other systems of the site drop into a folder, taken into T_KANJYA on the
// main timer's tick. Up to two sets are configured (section User: Patient/PathPatient/FilePatient
// and Patient2/PathPatient2/FilePatient2), each naming a kind of file (KindTable.h), a folder and
// optionally one file name: with a file name the set reads that one file (the single-file road),
// without one every file of the folder with the kind's extensions (the folder road, one pass per
// extension, the extension compared without regard to case).
//
// A file is read only once its size and time stayed the same since the previous tick. Its
// patients are stored in one transaction, and the file is deleted only after that committed. A
// file that cannot be read, decoded or stored is moved into the quarantine folder with a log line,
// never deleted; while the database is busy the file waits for the next tick. The lines of a file
// that gave no patient (too short to be a record, an empty ID) are copied into the quarantine
// folder under the file's name, with a log line, before the file is deleted. A file whose delete
// fails is not read again while it stays unchanged.
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"
#include "base/foundation/ReadyFiles.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::patients {

struct KindRow;

// The keys of set "1" or "2" in section User; nullptr for any other text.
struct PatientSetKeys {
    const char* kind;
    const char* folder;
    const char* file;
};
const PatientSetKeys* SetKeys(std::string_view set);

// One set as its keys read at this tick.
struct PatientSet {
    std::string kind;              // "2".."15"; anything else reads nothing
    std::filesystem::path folder;
    std::string file;              // a bare file name; empty: the folder road
    bool animal = false;           // User/Animal "1"
    int set = 0;                   // 1 or 2: each set remembers the files it saw on its own, so
                                   // two sets on one folder do not count as two ticks
};

struct PatientImportEnv {
    // The results database; may throw when it cannot be opened (the files then wait).
    std::function<qz::sql::Database&()> results;
    std::function<void(const std::string&)> log;
    std::filesystem::path dataFolder;  // a set's folder may never be this one (or hold it)
    std::filesystem::path quarantine;  // where files that cannot be taken in are moved
    std::function<std::chrono::system_clock::time_point()> clock; // empty: the system clock
    // When a patient file is whole (its quiet time on `seconds`, or on `clock` when that is empty).
    qz::ReadyFiles::Rules ready;
    std::function<std::int64_t()> seconds;
};

struct PatientReadResult {
    int imported = 0;    // files whose patients were stored
    int setAside = 0;    // files moved into the quarantine
    bool waiting = false; // the database was busy or could not be opened: files left for later
};

class PatientImport {
public:
    explicit PatientImport(PatientImportEnv env);
    ~PatientImport();

    // One tick of one set.
    PatientReadResult Read(const PatientSet& set);

private:
    enum class Taken { Imported, SetAside, Left, Wait };
    Taken ImportFile(const KindRow& row, const std::filesystem::path& file, bool singleFile, bool animal,
                     qz::ReadyFiles& steady, qz::HeldFiles& held, std::int64_t now);
    void SetAside(const std::filesystem::path& file, const std::string& reason, qz::ReadyFiles& steady, bool& moved);
    // Writes the lines of `file` that gave no patient into the quarantine folder, with a log line;
    // false (logged once, the file left unread while it stays as it is) when they cannot be kept.
    bool KeepRefusedLines(const std::filesystem::path& file, const std::string& bytes, qz::ReadyFiles& steady);
    void LogOnce(const std::string& key, const std::string& message);
    std::chrono::system_clock::time_point Now() const;

    PatientImportEnv env_;
    std::map<std::string, qz::ReadyFiles> steady_; // per folder road or single file
    // The files taken, held until they stayed as they were read, by the same key.
    std::map<std::string, qz::HeldFiles> held_;
    std::set<std::string> logged_;
};

} // namespace qz::patients
