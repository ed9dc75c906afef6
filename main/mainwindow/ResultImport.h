#pragma once
// Turns the result files the capture programs hand over into result records, each file once it
// stayed the same from one scan to the next (another tool may still be writing it): one file, one header
// with its items and the file's identity stored together or not at all (a savepoint of its own);
// the files of a scan are committed in groups, each file deleted only after its group's commit and
// only then sent and printed automatically, and a file whose identity is already stored (a crash
// came between commit and deletion) is deleted without being stored again. A file that is not a valid result file or that the
// database refuses for good is moved aside to a folder of its own (never deleted) with its reason
// in the log; a file that meets a passing database failure (busy, disk full) stays for the next
// tick.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class Settings; }
namespace qz::sql { class Database; }
#include "base/database/ImportedFiles.h"
#include "base/database/JyusinData.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"
#include "base/foundation/ReadyFiles.h"
#include "main/mainwindow/ResultFileReader.h"

namespace qz::db { struct RackTable; }

namespace qz::mainwindow {

struct ImportSlot {
    std::string mcd, orderPt, idEntry, outSend, print;
};

struct ImportConfig {
    std::filesystem::path handOver;     // User/JyusinDataPath
    std::filesystem::path asideFolder;  // where files that cannot be stored are kept
    std::filesystem::path dataFolder;   // User/AppPath: holds the list of the files a scan found
    std::array<ImportSlot, 11> slotTable;   // index 0: a file no slot claims (every setting empty)
    std::string id0;                    // User/ID0
    bool atOnce = false;                // every listed file is taken at its first sight
    // When a listed file is whole (qz::ReadyFiles), on the program's clock: `now` in seconds.
    qz::ReadyFiles::Rules ready;
    std::int64_t now = 0;
    std::string ymdAdd;                 // User/YMDAdd

    // Slot settings are taken only when MCCnt is a number, as the loader read them.
    static ImportConfig FromSettings(const qz::Settings& settings);
    // The rules of the hand-over folder a capture program or another tool writes into: a quiet
    // time, a while for a file of no bytes, and a last line ended (a file still being written
    // waits; one left cut goes aside).
    static qz::ReadyFiles::Rules HandOverRules();
};

// The slot a file belongs to: the slot number in a name the capture programs made
// ("<code>-<slot or middle>-<stamp>~QZB.csv") when that slot has the file's code, else the first
// slot whose code begins the name, else 0.
int SlotOfFile(std::string_view fileName, const std::array<ImportSlot, 11>& slotTable);

struct ImportHooks {
    // Automatic send of a new record (send mode "1"); returns the send result code, or a negative
    // value when no send was made (the status then stays as stored).
    std::function<int(const std::string& keyNo)> send;
    // Text stored in SENDMSG for a send result code.
    std::string (*sendText)(int code) = nullptr;
    // Automatic print of a new record with the slot's print mode.
    std::function<void(const std::string& keyNo, const std::string& printMode)> print;
    // Order look-up of order links "8", "10" and "11": true when the service ran (found or not).
    std::function<bool(std::string_view link, std::string_view kanjyaId, std::string_view ymd,
                       std::string_view kikiCd, std::string& orderNo, std::string& orderKanjyaId)>
        orderSearch;
    // LogWrite with code "0".
    std::function<void(const std::string& message)> log;
    // True once the program is asked to end: the scan stops between files and between windows of
    // a file's items; the files of its unfinished group are rolled back and stay for the next start.
    std::function<bool()> stop;
    qz::db::RackTable* rack = nullptr;
    // Files are about to be read: the window says that it is updating before the first one.
    std::function<void()> found;
};

struct ImportSummary {
    bool found = false;   // files were taken up (the lists need a refresh)
    int stored = 0;       // records written (error headers included)
    int movedAside = 0;
    int waiting = 0;      // left for a later tick
    int dropped = 0;      // empty files removed
    bool stopped = false; // the scan ended early on a stop request
    bool resumed = false; // sends left by an earlier run were made (their statuses changed)
    // Whether the database or the folder changed: something stored, an empty or known file gone,
    // a send made. Files found but left waiting (the database locked, a full disk) or set aside
    // changed nothing: no one may be told the data were updated.
    bool updated() const { return stored > 0 || dropped > 0 || resumed; }
};

class ResultImporter {
public:
    ResultImporter(qz::sql::Database& db, ImportHooks hooks);

    // One scan of the hand-over folder. A call made while a scan runs returns at once.
    ImportSummary Run(const ImportConfig& config);

private:
    enum class Outcome { Stored, Aside, Wait, Dropped, Gone, Stopped };
    struct Group;
    Outcome ImportFile(const ImportConfig& config, const std::filesystem::path& file, Group& group,
                       std::string& reason);
    // Commits the group, then deletes its files and makes their automatic sends and prints.
    void FinishGroup(const ImportConfig& config, Group& group, ImportSummary& summary);
    void KeepList(const ImportConfig& config, const std::vector<std::filesystem::path>& files);
    // Lets go of the files held after their store that stayed as they were read (their
    // identities are forgotten then); what was added to one meanwhile lies under its name again.
    void LookAtHeld(const ImportConfig& config);
    // Forgets the identities of files that are gone: now, or at a later scan when the database
    // cannot be written now.
    void ForgetIdentities(std::vector<qz::db::FileIdentity> gone);
    // Once a run: forgets the identities of the files that are no longer in the folder (a run that
    // ended between a file's removal and its forgetting left them). False when the database is
    // not usable now.
    bool ForgetIdentitiesOfGoneFiles(const std::filesystem::path& folder);
    // True when a record of `slot` with the working patient ID `kanjyaId` is sent once stored.
    bool SendsAutomatically(const ImportConfig& config, const ImportSlot& slot, const std::string& kanjyaId) const;
    // Sends a stored record, stores the send's status and ends its pending mark.
    void SendStored(const std::string& keyNo);
    // Sends the records an earlier run stored for sending but ended before it sent them.
    void ResumePendingSends(ImportSummary& summary);
    // False when the file could not be moved: it stays where it is, not read again in this run.
    bool MoveAside(const ImportConfig& config, const std::filesystem::path& file, const std::string& reason);
    void Log(const std::string& message);
    bool StopRequested() const { return hooks_.stop && hooks_.stop(); }

    qz::sql::Database& db_;
    ImportHooks hooks_;
    bool running_ = false;
    bool orderServiceMissingLogged_ = false;
    bool pendingResumed_ = false;     // the sends an earlier run left are made
    // Files stored whose deletion failed: never stored a second time in this run of the program.
    std::set<std::filesystem::path> storedUndeleted_;
    // Identities of files that are gone, which the database could not forget yet.
    std::vector<qz::db::FileIdentity> forgetLater_;
    bool forgetDeferredSaid_ = false;
    bool goneIdentitiesForgotten_ = false;
    std::string identitiesPrunedOn_;  // "YYYYMMDD" of the last thinning of the stored identities
    std::string runStamp_;            // "YYYYMMDDHHMMSS" of the running scan
    qz::ReadyFiles steady_;          // each listed file's size and time at the previous scan
    // Stored files held under this program's claimed name until they stayed as they were read: a
    // writer on another machine may still add to one. Their identities go when they do.
    qz::HeldFiles held_;
    std::map<std::string, qz::db::FileIdentity> heldIdentities_;
    std::string owner_;               // whose claimed names the held files lie under
    std::filesystem::path ownerFolder_;  // the data folder the owner was named for
};

} // namespace qz::mainwindow
