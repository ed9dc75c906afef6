#pragma once
// The readers of the order folders (order links 1, 2, 3, 5, 6, 7, 8, 9, 10 and 11), run by the
// main timer for a slot's order link. Every link goes through one order-file pass: a file is
// taken only once it is stable (same size and time at two ticks in a row), its rows are stored
// in one transaction together with the file's identity and the files it gives besides its rows
// (the archive copy in OLog where the link keeps copies, hand-over and pass-on files), which are
// written once that commits; only then is the file deleted. A file that cannot be stored stays
// (logged once); the very file stored before (found again because it could not be deleted after
// its commit) is removed without storing it again, while an order file delivered again (a new
// copy on disk, even with the same name and bytes) is registered again; a busy or missing database
// leaves the files for a later tick. What differs between the links is a row of the link table.
#include "base/database/PendingWrites.h"
#include "base/foundation/Files.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/ReadyFiles.h"
#include "base/orders/OrderRows.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace qz { class SettingsTable; class ArchiveCopier; }

namespace qz::orders {

struct OrderSlot {
    std::string mcd, name, orderPt, orderPt2, orderXs, orderPathRosyu;
};

// What the readers take from the settings, read by the caller at each tick.
struct OrderSetup {
    std::array<OrderSlot, 11> slotTable{};  // 1..10
    bool barOrderOut = false;           // BarCode/BarOrderOut "1"
    std::filesystem::path dataFolder;
    std::filesystem::path kanjaFile;    // patient hand-over file of order link 5; empty: none
    std::filesystem::path dynaOutPath;  // pass-on folder of order link 10; empty: none
    // Order-code maps (empty tables when a map is not loaded).
    const qz::SettingsTable* toshiba = nullptr;
    const qz::SettingsTable* hitachi = nullptr;
    const qz::SettingsTable* yuyama = nullptr;
    const qz::SettingsTable* dyna = nullptr;
    const qz::SettingsTable* racco = nullptr;
};

struct OrderEnv {
    std::function<qz::sql::Database&()> results;
    // Opens the order database; throws when it cannot be opened. Closed again after each call.
    std::function<qz::sql::Database&()> openOrderDb;
    std::function<void()> closeOrderDb;
    std::function<void(const std::string&)> log;
    std::function<void(const Label&)> printLabel;
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
    // When an order file is whole (its quiet time on `seconds`, or on `clock` when that is empty;
    // a file of no bytes waits a while).
    qz::ReadyFiles::Rules ready;
    std::function<std::int64_t()> seconds;
};

struct OrderReadResult {
    int stored = 0;          // orders taken in (each raises the main window's update flag)
    int files = 0;           // stable files taken up (stored, kept or removed as empty)
    int taken = 0;           // files stored and removed
    int emptied = 0;         // files of no bytes, set aside unread
    int listed = 0;          // files found below the folder (the hourglass shows for them)
    std::string statusText;  // for the status bar, "" when nothing to show
};

class OrderReaders {
public:
    explicit OrderReaders(OrderEnv env);
    ~OrderReaders();

    // Reads the order folder of one slot's order link (`kind` "1".."11", `link` "1" or "2").
    OrderReadResult Read(std::string_view kind, int slot, const std::filesystem::path& folder, std::string_view link,
                         const OrderSetup& setup);

    // What one order file gives to its link's reader.
    struct Context {
        qz::sql::Database* results = nullptr;  // open when the rule uses the results database
        qz::sql::Database* orders = nullptr;   // open when the rule uses the order database
        const OrderSetup* setup = nullptr;
        std::string link;
        int slot = 0;
        std::filesystem::path file;
        std::string bytes;   // as read (CP932)
        std::string text;    // decoded
        std::string stamp;      // YYYYMMDDHHMMSS of the file at hand (of this call before the first)
        std::string callStamp;  // YYYYMMDDHHMMSS at which this call began
        Labels labels;
        std::vector<std::function<void()>> afterDelete;
        // Files the file gives besides its rows: recorded with them and written once they are
        // committed (base/database/PendingWrites.h), so a file read again never writes them twice.
        std::vector<qz::db::PendingWrite> writes;
        // Lines of the file the reader refused while its other lines went in (CP932, each with
        // its CR LF): kept as a copy of their own in the quarantine folder once the file commits.
        std::string refused;
        std::function<void(const std::string&)> log;
        int raccoRenban = 0;  // order lines of order link 11 in this call
        std::vector<RaccoOrder> raccoOrders;  // the call's order lines of order link 11
        std::vector<bool> raccoHadItems;      // ... and whether each had an "O2" record
    };
    struct Outcome {
        int stored = 0;       // orders taken in: each raises the main window's update flag
        bool keep = false;    // leave the file (why: the log text)
        std::string why;
        std::string status;   // status-bar text
        bool setAside = false;  // with keep: the file can never be stored as it is; it goes to the
                                // quarantine folder (Quarantine/Order in the data folder) so that it
                                // holds the order folder no longer
    };
    // One kind of order file: where it is looked for, which databases its rows go to and the
    // reader of one file (run inside the file's transactions).
    struct FileRule {
        std::string pattern;          // files listed below the folder (FileSearch)
        std::string workList;         // the list of the files found, in the data folder; "" none
        bool workListBlankEnd = false;  // the list ends with one empty line
        bool usesResults = false;
        bool usesOrders = false;
        bool identityInOrders = false;  // where the file identities go
        bool archive = true;          // a copy of each stored file goes to OLog
        // Reads one file. With `finish`, all files of a call are read first (the reader only
        // collects, writing nothing) and `finish` stores what they gave, in one transaction.
        std::function<Outcome(Context&)> read;
        std::function<Outcome(Context&)> finish;
        std::string doneLog;          // logged after a call that took files; "" none
    };
    // The one order-file pass every link runs: the stable files of `rule.pattern` below `folder`,
    // each stored in one transaction with its identity (all of them in one, for a rule with
    // `finish`), archived in OLog, then deleted.
    OrderReadResult ReadFiles(const FileRule& rule, int slot, const std::filesystem::path& folder,
                              std::string_view link, const OrderSetup& setup);

private:
    std::chrono::system_clock::time_point Now() const;
    // Stores a batch of files in one transaction. False when the database is busy (the call ends).
    // A stored file is held after its read (`held`, at `now`) where the reader holds files.
    bool StoreBatch(const FileRule& rule, Context& c, const std::vector<std::filesystem::path>& batch,
                    qz::ReadyFiles& steady, qz::HeldFiles& held, std::int64_t now, OrderReadResult& result);
    // Moves a file that can never be stored into the quarantine folder, with a log line. False
    // when it could not be moved (it stays).
    bool SetAside(const std::filesystem::path& dataFolder, const std::filesystem::path& file, const std::string& why,
                  qz::ReadyFiles& steady);
    // Writes what committed files left to write; one that fails is logged once and tried again.
    // True when none is left.
    bool FlushWrites(qz::sql::Database& db);
    // At every call while writes are left (and at the first one after a start): tries them again.
    void FlushIfPending(const FileRule& rule);
    void LogOnce(const std::string& key, const std::string& message);

    OrderEnv env_;
    std::unique_ptr<qz::ArchiveCopier> archive_;
    // Size and modification time of each listed file at the previous call, per reader (slot, link,
    // pattern and folder).
    std::map<std::string, qz::ReadyFiles> seen_;
    // The stored files each reader holds until they stayed as they were read (a writer on another
    // machine may still add to one), by the same key.
    std::map<std::string, qz::HeldFiles> held_;
    std::set<std::string> logged_;
    bool resultsPending_ = true, ordersPending_ = true;  // writes may be left in that database
};

// The veterinary work request of instrument code 1410: one XML document for the patient in
// `folder`, named "<ID as ten digits>_<YYYYMMDDHHMMSS>.xml". Returns "" when written, else the
// message to show (the capture program is then not started).
inline constexpr const char* kXmlFolderMissing = "XMLファイルを出力するフォルダが指定されていません。";
std::string OrderXmlWorkRequest(qz::sql::Database& results, std::string_view kanjyaId,
                                const std::filesystem::path& folder, std::chrono::system_clock::time_point now,
                                std::filesystem::path* written = nullptr);
// The document itself (without the byte-order mark).
std::string WorkRequestXml(std::string_view kanjyaId, std::string_view kana, std::string_view species,
                           std::string_view animalSex, std::chrono::system_clock::time_point now);

} // namespace qz::orders
