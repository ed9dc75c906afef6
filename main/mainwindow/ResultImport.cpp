#include "main/mainwindow/ResultImport.h"

#include "main/mainwindow/ResultFileReader.h"

#include "main/database/Doujitu.h"
#include "base/database/DbDetail.h"
#include "base/database/ImportedFiles.h"
#include "main/database/KensaEdit.h"
#include "main/database/PendingSends.h"
#include "base/database/KensaHead.h"
#include "base/database/PatientId.h"
#include "main/database/ResultStore.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Files.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

// The kind of a folder entry without following links: the listing's own type where the file
// system gives one, else one lstat.
unsigned char EntryType(int dirFd, const dirent& e)
{
    if (e.d_type != DT_UNKNOWN) return e.d_type;
    struct stat st {};
    if (::fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    if (S_ISREG(st.st_mode)) return DT_REG;
    if (S_ISDIR(st.st_mode)) return DT_DIR;
    return S_ISLNK(st.st_mode) ? DT_LNK : S_ISFIFO(st.st_mode) ? DT_FIFO : DT_SOCK;  // left either way
}

bool IsCsvName(std::string_view name)
{
    return name.size() >= 4 && qz::AsciiLower(name.substr(name.size() - 4)) == ".csv";
}

// Result files ("*.csv", of any case) of one folder, sorted by name, then those of its subfolders
// (links not followed). One pass over each folder; files that lie only in subfolders wait until a
// "*.csv" lies in the folder itself, so the subfolders are not read while the folder holds none
// (`gated`; ungated, every result file of the tree is listed).
void Scan(const fs::path& folder, std::vector<fs::path>& out, int depth = 0, bool gated = true)
{
    if (depth > 16) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> files, dirs;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = EntryType(::dirfd(dir), *e);
        if (type == DT_REG && IsCsvName(name)) files.emplace_back(name);
        else if (type == DT_DIR) dirs.emplace_back(name);
        else if (type != DT_REG && type != DT_UNKNOWN) qz::ReportLeftEntry(folder / e->d_name);
    }
    ::closedir(dir);
    if (gated && depth == 0 && files.empty()) return;
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const std::string& f : files) out.push_back(folder / f);
    for (const std::string& d : dirs) Scan(folder / d, out, depth + 1, gated);
}

// A database failure that may pass (another program holds the lock, the disk is full).
bool Passing(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_FULL: case SQLITE_IOERR:
    case SQLITE_CANTOPEN: case SQLITE_READONLY: case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// The header an entry key names: the key as given, or its eight-digit form ("123" names
// "00000123"). False when there is none.
bool HeaderOfEntryKey(qz::sql::Database& db, const std::string& entryKey, std::string& key, qz::db::HeadKeyInfo& info)
{
    if (qz::db::KensaHeadKeyGet(db, entryKey, info)) {
        key = entryKey;
        return true;
    }
    const std::int64_t n = qz::db::detail::DigitsValue(entryKey);
    if (n < 0 || n > 99999999) return false;
    const std::string key8 = qz::db::detail::Key8(n);
    if (key8 == entryKey || !qz::db::KensaHeadKeyGet(db, key8, info)) return false;
    key = key8;
    return true;
}

std::string StoredPatient(qz::sql::Database& db, const std::string& keyNo)
{
    auto st = db.cached("SELECT IFNULL(KANJYAID, '') FROM T_KENSAHEAD WHERE KEYNO = ?1");
    st->bind(1, keyNo);
    return st->step() ? st->text(0) : std::string();
}

bool BelowOne(std::string_view v) { return v < std::string_view("1"); }

std::string NowText() { return qz::LogTimeText(std::chrono::system_clock::now()); }

// "YYYYMMDDHHMMSS" of now, `daysBack` days ago.
std::string StampText(int daysBack = 0)
{
    std::string t = qz::LogTimeText(std::chrono::system_clock::now() - std::chrono::hours(24 * daysBack));
    std::string out;
    for (char c : t)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Headers keep a numeric patient ID in its number form ("00123" as "123").
std::string HeaderIdForm(const std::string& kanjyaId)
{
    return kanjyaId.empty() ? kanjyaId : qz::db::PatientIdNumberForm(kanjyaId);
}

} // namespace

int SlotOfFile(std::string_view fileName, const std::array<ImportSlot, 11>& slotTable)
{
    std::string_view code = fileName.substr(0, std::min<size_t>(4, fileName.size()));
    if (fileName.size() > 5 && fileName[4] == '-') {
        std::string_view rest = fileName.substr(5);
        std::string_view middle = rest.substr(0, rest.find('-'));
        if (!middle.empty() && middle.size() <= 2 &&
            std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            int n = std::stoi(std::string(middle));
            if (n >= 1 && n <= 10 && slotTable[n].mcd == code) return n;
        }
    }
    for (int n = 1; n <= 10; ++n)
        if (slotTable[n].mcd == code) return n;
    return 0;
}

ImportConfig ImportConfig::FromSettings(const qz::Settings& s)
{
    ImportConfig c;
    c.handOver = s.Get("User", "JyusinDataPath");
    c.dataFolder = s.Get("User", "AppPath");
    c.asideFolder = c.dataFolder / "QZ_CommOutNG";
    c.id0 = s.Get("User", "ID0");
    c.ymdAdd = s.Get("User", "YMDAdd");
    if (qz::IsNumeric(s.Get("User", "MCCnt"))) {
        for (int n = 1; n <= 10; ++n) {
            std::string sec = "MC" + std::to_string(n);
            c.slotTable[n] = {s.Get(sec, "Mcd"), s.Get(sec, "OrderPT"), s.Get(sec, "IDEntry"),
                          s.Get(sec, "OutSend"), s.Get(sec, "Print")};
        }
    }
    return c;
}

// Files stored since the group's transaction began; they are deleted, sent and printed once it
// commits. A commit per file would cost a third of the import's time.
struct ResultImporter::Group {
    static constexpr std::size_t kMaxFiles = 64;
    struct Stored {
        fs::path file;
        std::string keyNo;
        int slot = 0;
        bool error = false;
        bool send = false;  // stored for its automatic send (marked pending with the record)
        qz::FileMark mark;  // the file's size and time as it was read
        qz::db::FileIdentity identity;  // stored with its rows, forgotten once the file is gone
    };
    std::unique_ptr<qz::sql::Transaction> tx;
    std::vector<Stored> stored;
    // Files stored by an earlier run and removed by this one: their identities go once it ends.
    std::vector<qz::db::FileIdentity> gone;
    // The rack entries as the group's records used them: the rack window's own entries are
    // cleared only when the group commits, so a group that is lost leaves them for the retry.
    qz::db::RackTable rack;
    // The window's entries when the group began: only those the group took are cleared, not one
    // stored in the window meanwhile (while an order look-up waits inside the group).
    decltype(qz::db::RackTable::ids) rackAtStart;
};

namespace {
// Items held at once while a file's lines are stored.
constexpr int kWindowLines = 1024;
// Thrown between two windows of items when the program is asked to end.
struct Stopped {};
} // namespace

qz::ReadyFiles::Rules ImportConfig::HandOverRules()
{
    qz::ReadyFiles::Rules rules = qz::ReadyFiles::Sound();
    rules.end = qz::LineEndOf;
    return rules;
}

ResultImporter::ResultImporter(qz::sql::Database& db, ImportHooks hooks) : db_(db), hooks_(std::move(hooks)) {}

void ResultImporter::Log(const std::string& message)
{
    if (hooks_.log) hooks_.log(message + ":" + NowText());
}

ImportSummary ResultImporter::Run(const ImportConfig& config)
{
    ImportSummary summary;
    if (running_ || config.handOver.empty()) return summary;
    running_ = true;
    struct Reset { bool& b; ~Reset() { b = false; } } reset{running_};

    if (!pendingResumed_) ResumePendingSends(summary);

    if (!forgetLater_.empty()) ForgetIdentities(std::exchange(forgetLater_, {}));
    // Before the identities of gone files are forgotten: a held file a killed run left is back
    // under its name first, and known there as stored.
    LookAtHeld(config);
    if (!goneIdentitiesForgotten_) goneIdentitiesForgotten_ = ForgetIdentitiesOfGoneFiles(config.handOver);

    std::vector<fs::path> listed;
    Scan(config.handOver, listed);
    if (listed.empty()) return summary;
    // Another tool (or a network copy) may still be writing a file: it is read only once its
    // writer is done.
    steady_.SetRules(config.ready);
    const std::vector<fs::path> files = steady_.Ready(listed, config.now, config.atOnce);
    summary.waiting = static_cast<int>(listed.size() - files.size());
    if (files.empty()) return summary;
    summary.found = true;
    KeepList(config, files);
    if (hooks_.found) hooks_.found();

    // The identities of stored files are thinned once a day (what an order reader stored 90 days
    // ago is long gone from its folder).
    // One time for the whole scan: the identities' time serves their thinning only.
    runStamp_ = StampText();
    const std::string today = runStamp_.substr(0, 8);
    if (identitiesPrunedOn_ != today) {
        try {
            qz::db::ForgetImportedBefore(db_, StampText(90));
            identitiesPrunedOn_ = today;
        } catch (const qz::sql::SqliteError& e) {
            Log(std::string("データベースが使用できないため取込待ち -- ") + e.what());
            summary.waiting = static_cast<int>(listed.size());
            return summary;
        }
    }

    Group group;
    for (const fs::path& file : files) {
        if (storedUndeleted_.count(file)) continue;
        std::string reason;
        const Outcome outcome = StopRequested() ? Outcome::Stopped : ImportFile(config, file, group, reason);
        if (outcome == Outcome::Stopped) {
            // Nothing of the unfinished group is kept: its files are read again at the next start.
            summary.stopped = true;
            summary.stored -= static_cast<int>(group.stored.size());
            summary.waiting += static_cast<int>(group.stored.size());
            group.tx.reset();
            forgetLater_.insert(forgetLater_.end(), group.gone.begin(), group.gone.end());
            return summary;
        }
        switch (outcome) {
        case Outcome::Stopped:
        case Outcome::Gone: break;
        case Outcome::Stored: ++summary.stored; break;
        case Outcome::Dropped: ++summary.dropped; break;
        case Outcome::Wait: ++summary.waiting; break;
        case Outcome::Aside:
            if (MoveAside(config, file, reason)) ++summary.movedAside;
            else ++summary.waiting;
            break;
        }
        // A failure that ended the group's transaction on its own ends the group too.
        if (group.stored.size() >= Group::kMaxFiles || (group.tx && sqlite3_get_autocommit(db_.handle())))
            FinishGroup(config, group, summary);
    }
    FinishGroup(config, group, summary);
    return summary;
}

void ResultImporter::ForgetIdentities(std::vector<qz::db::FileIdentity> gone)
{
    if (gone.empty()) return;
    try {
        qz::sql::Transaction tx(db_);
        for (const qz::db::FileIdentity& id : gone) qz::db::ForgetImported(db_, id);
        tx.commit();
        forgetDeferredSaid_ = false;
    } catch (const qz::sql::SqliteError& e) {
        // Kept until a later scan can: meanwhile the same file put back would be taken for one
        // found after a crash. Said once until they are forgotten.
        if (!forgetDeferredSaid_) Log(std::string("取込済みファイルの記録を消せないため次回に消去 -- ") + e.what());
        forgetDeferredSaid_ = true;
        forgetLater_.insert(forgetLater_.end(), gone.begin(), gone.end());
    }
}

bool ResultImporter::ForgetIdentitiesOfGoneFiles(const fs::path& folder)
{
    std::vector<fs::path> all;
    Scan(folder, all, 0, false);
    std::set<std::string> present;
    for (const fs::path& f : all) present.insert(f.filename().string());
    try {
        qz::db::ForgetImportedResultsNotIn(db_, [&](const std::string& name) { return present.count(name) > 0; });
        return true;
    } catch (const qz::sql::SqliteError&) {
        return false;  // tried again at the next scan; the import says why the database waits
    }
}

void ResultImporter::LookAtHeld(const ImportConfig& config)
{
    if (owner_.empty() || ownerFolder_ != config.dataFolder) {
        owner_ = qz::ClaimOwnerName("QZMain", config.dataFolder);
        ownerFolder_ = config.dataFolder;
    }
    qz::HeldFiles::Rules rules;
    // A run that has no next look (run once) lets every file go as soon as it is stored.
    rules.quietSeconds = config.atOnce ? 0 : config.ready.quietSeconds;
    rules.owner = owner_;
    rules.log = [this](const std::string& m) { Log(m + " "); };
    held_.SetRules(std::move(rules));
    std::vector<qz::db::FileIdentity> gone;
    for (const std::string& tag : held_.Look({config.handOver}, config.now)) {
        const auto it = heldIdentities_.find(tag);
        if (it == heldIdentities_.end()) continue;
        gone.push_back(std::move(it->second));
        heldIdentities_.erase(it);
    }
    ForgetIdentities(std::move(gone));
}

void ResultImporter::KeepList(const ImportConfig& config, const std::vector<fs::path>& files)
{
    // "WkData.txt" of the data folder names the files of the scan, one a line, and ends with an
    // empty line.
    if (config.dataFolder.empty()) return;
    std::string text;
    for (const fs::path& f : files) text += f.string() + "\r\n";
    text += "\r\n";
    std::string error;
    if (!qz::WriteFileAtomic(config.dataFolder / "WkData.txt", qz::ToCp932(text), &error, qz::FileSync::ReaderSafeOnly))
        Log("WkData.txt を書き込めません -- " + error);
}

void ResultImporter::FinishGroup(const ImportConfig& config, Group& group, ImportSummary& summary)
{
    if (!group.tx) {
        ForgetIdentities(std::exchange(group.gone, {}));
        return;
    }
    std::vector<Group::Stored> stored = std::move(group.stored);
    group.stored.clear();
    std::vector<qz::db::FileIdentity> gone = std::move(group.gone);
    group.gone.clear();
    std::unique_ptr<qz::sql::Transaction> tx = std::move(group.tx);
    // A failure that ended the transaction on its own took the group's records with it. A program
    // asked to end keeps none either: its files are stored, sent and printed at the next start.
    bool committed = sqlite3_get_autocommit(db_.handle()) == 0;
    if (committed && StopRequested()) {
        committed = false;
        summary.stopped = true;
    } else if (committed) {
        try {
            tx->commit();
        } catch (const qz::sql::SqliteError& e) {
            committed = false;
            Log(std::string("データベースが使用できないため取込待ち -- ") + e.what());
        }
    }
    if (!committed) {
        // Nothing of the group is stored: its files stay for the next tick. Those it removed as
        // stored before are gone all the same.
        summary.stored -= static_cast<int>(stored.size());
        summary.waiting += static_cast<int>(stored.size());
        forgetLater_.insert(forgetLater_.end(), gone.begin(), gone.end());
        return;
    }
    qz::KillPointForTests("result-committed");
    if (hooks_.rack) {
        for (std::size_t p = 0; p < hooks_.rack->ids.size(); ++p) {
            const std::string& taken = group.rackAtStart[p];
            if (taken.empty() || !group.rack.ids[p].empty() || hooks_.rack->ids[p] != taken) continue;
            hooks_.rack->ids[p].clear();
            if (hooks_.rack->cleared) hooks_.rack->cleared(static_cast<int>(p));
        }
    }
    // Committed: only now may the files go, each only as it was read. One that changed since holds
    // more than was stored: it stays, and is read again once it is still. A file gone (or no longer
    // the one read) needs its identity no more; one that could not be removed keeps it, so that
    // the next start knows it.
    std::error_code ec;
    for (const Group::Stored& s : stored) {
        if (!qz::SameFile(qz::FileMarkOf(s.file), s.mark)) {
            Log("取込後に変更されたため削除しない :" + s.file.filename().string());
            gone.push_back(s.identity);
            continue;
        }
        // Held until it stays as it was read: a writer on another machine, which this one cannot
        // see, may still add to it. Its identity stays until it goes.
        const std::string tag = s.file.string() + "|" + std::to_string(s.mark.inode);
        if (held_.Hold(s.file, s.mark, config.now, tag)) {
            steady_.Forget(s.file);
            heldIdentities_[tag] = s.identity;
            continue;
        }
        if (!fs::remove(s.file, ec) && ec) {
            storedUndeleted_.insert(s.file);
            continue;
        }
        steady_.Forget(s.file);
        gone.push_back(s.identity);
    }
    ForgetIdentities(std::move(gone));
    for (const Group::Stored& s : stored) {
        if (s.error) continue;
        // The program is ending: a send may wait for seconds. The record is stored and marked for
        // its send, which the next start makes.
        if (StopRequested()) {
            if (s.send) Log("終了要求のため自動送信は次回起動時 :" + s.keyNo);
            continue;
        }
        if (s.send) SendStored(s.keyNo);
        const ImportSlot& slot = config.slotTable[s.slot];
        if (!slot.print.empty() && slot.print != "0" && hooks_.print) hooks_.print(s.keyNo, slot.print);
    }
}

bool ResultImporter::SendsAutomatically(const ImportConfig& config, const ImportSlot& slot,
                                        const std::string& kanjyaId) const
{
    // The patient test is on the record's working ID as text: "00" is no "0" and is sent (the
    // dispatcher then reports the stored ID 0 in its code), and so is a record an order link
    // found no order for, which has no ID at all.
    return slot.outSend == "0" && (kanjyaId != "0" || config.id0 == "1") && hooks_.send;
}

void ResultImporter::SendStored(const std::string& keyNo)
{
    const int code = hooks_.send(keyNo);
    try {
        // The send's status and the end of the pending mark in one transaction: a record is sent
        // again after a restart only when its status was never stored.
        qz::sql::Transaction tx(db_);
        // A negative code: no send was made, and the record stays unsent.
        if (code >= 0) {
            const char* status = code == 0 ? "30" : code >= 90 ? "90" : "35";
            qz::db::KensaStatusSet(db_, keyNo, status, code, hooks_.sendText);
        }
        // A send that failed at a target keeps the marks of the targets that took the record:
        // the send made again by hand gives them nothing twice.
        qz::db::ClearSendPending(db_, keyNo, code == 0);
        tx.commit();
    } catch (const std::exception&) {
        Log("送信結果を保存できません :" + keyNo);
    }
}

void ResultImporter::ResumePendingSends(ImportSummary& summary)
{
    std::vector<std::string> keys;
    try {
        keys = qz::db::PendingSends(db_);
    } catch (const qz::sql::SqliteError& e) {
        Log(std::string("データベースが使用できないため自動送信待ち -- ") + e.what());
        return;
    }
    for (const std::string& key : keys) {
        // Asked to end again: the rest waits for the next start.
        if (StopRequested()) return;
        Log("未送信のため自動送信 :" + key);
        if (hooks_.send) SendStored(key);
        summary.found = summary.resumed = true;
    }
    pendingResumed_ = true;
}

ResultImporter::Outcome ResultImporter::ImportFile(const ImportConfig& config, const fs::path& file, Group& group,
                                                   std::string& reason)
{
    std::error_code ec;
    std::string bytes;
    switch (ReadResultFile(file, bytes)) {
    case ReadResult::Read: break;
    case ReadResult::Gone: return Outcome::Gone;  // gone, or replaced by a link since the scan
    case ReadResult::Failed: return Outcome::Wait;  // still being moved in, or locked
    }
    // Changed since the scan found it still: it waits for the next one.
    const std::optional<qz::FileMark> mark = qz::FileMarkOf(file);
    if (!qz::SameFile(mark, steady_.Seen(file)) || mark->size != bytes.size()) return Outcome::Wait;
    if (bytes.empty()) {
        fs::remove(file, ec);
        return Outcome::Dropped;
    }

    const std::string name = file.filename().string();
    const int slot = SlotOfFile(name, config.slotTable);
    const ImportSlot& s = config.slotTable[slot];

    // A first reading checks every byte and line and keeps line 0 (the header's) and the working
    // values; the items are read again a window at a time while they are stored, so that a big
    // file is held once as bytes and never whole as text or as lines.
    ParsedResultFile p;
    if (!ReadResultBytes(bytes, s.mcd, p)) {
        reason = "文字コード不正";
        return Outcome::Aside;
    }
    if (!p.error && !p.fault.empty()) {
        reason = p.fault;
        return Outcome::Aside;
    }
    // The capture programs end every line: a last line without its end was cut (a writer that
    // stopped, a disk that filled), and its last value may be cut with it ("125" as "12"). Such a
    // file is no whole result: it is set aside with its reason, never stored as if whole.
    if (bytes.back() != '\n') {
        reason = "最終行に行末がありません(途中で切れています)";
        return Outcome::Aside;
    }
    // Known by its name with its content, and only until it is removed: the very file found again
    // after a run that ended between its commit and its removal. Equal bytes under another name
    // are another arrival (two measurements of a control or a meter without a time are byte-equal;
    // a resend is the capture program's to know), and so is the same file put back after it went.
    const qz::db::FileIdentity identity = qz::db::FileIdentity::Of(name, bytes);
    // Equal to a file this program holds after its store: not that file found again after a crash
    // (it lies under its claimed name), but another arrival. The held one's identity goes first.
    for (auto it = heldIdentities_.begin(); it != heldIdentities_.end(); ++it)
        if (it->second.name == identity.name && it->second.size == identity.size && it->second.hash == identity.hash) {
            ForgetIdentities({it->second});
            heldIdentities_.erase(it);
            break;
        }
    qz::db::JyusinData& data = p.data;
    std::string &ymd = p.ymd, &hms = p.hms, &entryKey = p.entryKey, &kanjyaId = p.kanjyaId, &kikiCd = p.kikiCd;
    const bool error = p.error;
    const int lineCount = p.lineCount;

    std::string keyNo;
    bool send = false;
    // The group's transaction begins with its first record, after any order look-up.
    auto joinGroup = [&] {
        if (group.tx) return;
        group.tx = std::make_unique<qz::sql::Transaction>(db_);
        if (hooks_.rack) group.rack.ids = group.rackAtStart = hooks_.rack->ids;
    };
    // The identity goes first into the record's savepoint: a file stored by an earlier run that
    // ended before the file could go is recognised there, and nothing of it is stored again.
    struct StoredBefore {};
    try {
        auto markImported = [&](qz::sql::Database& d) {
            if (!qz::db::MarkImportedIfNew(d, identity, runStamp_)) throw StoredBefore{};
        };
        if (error) {
            joinGroup();
            qz::db::detail::WriteScope tx(db_);
            markImported(db_);
            keyNo = qz::db::KeyNoNew(db_);
            qz::db::KensaHeadEmpty(db_, keyNo, p.errCode, p.errName, p.errText);
            tx.commit();
        } else {
            if (qz::Trim(ymd).empty()) {
                reason = "日付なし";
                return Outcome::Aside;
            }
            qz::db::HeadSaveContext ctx;
            ctx.orderPt = s.orderPt;
            ctx.idEntry = s.idEntry;
            ctx.rack = hooks_.rack ? &group.rack : nullptr;
            if (s.orderPt == "8" || s.orderPt == "10" || s.orderPt == "11") {
                std::string no, pid;
                if (!hooks_.orderSearch || !hooks_.orderSearch(s.orderPt, kanjyaId, ymd, s.mcd, no, pid)) {
                    if (!orderServiceMissingLogged_) Log("オーダ照会が使用できないため取込待ち :" + name);
                    orderServiceMissingLogged_ = true;
                    return Outcome::Wait;
                }
                entryKey = no;
                kanjyaId = pid;
                ctx.orderFoundNo = no;
                ctx.orderFoundKanjyaId = pid;
            }
            const bool linked = !BelowOne(s.orderPt);
            const bool byEntry = linked && s.idEntry == "3";
            // The key and the same-day letter are chosen inside the record's transaction.
            auto decide = [&](std::string& key, std::string& letter) {
                // Headers keep a numeric patient ID in its number form ("00123" as "123"): the
                // record's ID finds them, and the order's waiting header, in that form.
                const std::string id = HeaderIdForm(kanjyaId);
                if (!linked) {
                    if (s.mcd == "9050" || s.mcd == "9060") key = qz::db::KeyNoGet(db_, id, ymd, s.mcd);
                    else if (s.mcd == "2360") key = qz::db::KeyNoGetKomoku10(db_, id, ymd, s.mcd, p.extra27, p.extra28);
                    else key = qz::db::KeyNoNew(db_);
                } else if (!byEntry) {
                    if (kikiCd != s.mcd) key = qz::db::KeyNoNew(db_);
                    else if (s.orderPt == "5") key = qz::db::KeyNoGetKomoku04(db_, id, ymd, s.mcd, entryKey, "2");
                    else if (s.orderPt == "11") key = qz::db::KeyNoGetKomoku04B(db_, id, ymd, s.mcd, entryKey);
                    else key = qz::db::KeyNoGet(db_, id, ymd, s.mcd);
                } else if (qz::db::HeadKeyInfo info; !entryKey.empty() && HeaderOfEntryKey(db_, entryKey, key, info)) {
                    kanjyaId = info.kanjyaId;
                    data.set(0, 3, kanjyaId);
                } else {
                    // A key that names no header is no key of ours: taking it could revive a
                    // removed record's key or put an unordered key among the allocated ones.
                    key = qz::db::KeyNoNew(db_);
                }
                // The check sees the time the header is stored with: none is "000000" there.
                const std::string time = hms.empty() ? "000000" : hms;
                letter = byEntry ? qz::db::DoujituCheck3(db_, HeaderIdForm(kanjyaId), ymd, kikiCd, time, key, config.ymdAdd)
                                 : qz::db::DoujituCheck2(db_, HeaderIdForm(kanjyaId), ymd, kikiCd, time, config.ymdAdd);
                keyNo = key;
            };
            // Every line is stored: the items grow with the file, read again a window at a time.
            DecodedLines lines(bytes);
            ResultLineReader reader(s.mcd);
            ParsedResultFile again;
            qz::db::JyusinData window;
            std::vector<std::string> fields;
            int first = 0;  // index of the window's line 0
            const qz::db::LineFeed items = [&]() -> qz::db::LineWindow {
                if (StopRequested()) throw Stopped{};
                window.clear();
                int count = 0;
                for (std::string_view line; count < kWindowLines && first + count < lineCount && lines.next(line);) {
                    if (const int i = reader.take(line, again, fields); i >= 0) {
                        window.setFields(i - first, std::move(fields));
                        count = i - first + 1;
                    }
                }
                const qz::db::LineWindow w{&window, count};
                first += count;
                return w;
            };
            joinGroup();
            // The record and its pending mark are one: a mark that cannot be written takes the
            // record back with it, so no record is kept whose send nobody would make.
            qz::db::detail::WriteScope record(db_);
            // A rack entry the record takes goes back with it.
            struct RackBack {
                qz::db::RackTable& rack;
                decltype(qz::db::RackTable::ids) ids;
                bool kept = false;
                ~RackBack() { if (!kept) rack.ids = std::move(ids); }
            } rackBack{group.rack, group.rack.ids};
            qz::db::KensaResultSave(db_, decide, data, items, ctx, qz::db::ChooseItemWriter(s.orderPt, s.mcd), s.mcd,
                                    markImported);
            // A rack position puts its own patient in place of the file's (whose ID is "0" then):
            // the one stored decides, and a position whose entry was used up gives no patient.
            if (s.idEntry == "4") {
                kanjyaId = StoredPatient(db_, keyNo);
                if (kanjyaId.empty()) kanjyaId = "0";
            }
            if (SendsAutomatically(config, s, kanjyaId)) {
                qz::db::MarkSendPending(db_, keyNo);
                send = true;
            }
            record.commit();
            rackBack.kept = true;
        }
    } catch (const Stopped&) {
        return Outcome::Stopped;
    } catch (const StoredBefore&) {
        if (!fs::remove(file, ec) && ec) {
            storedUndeleted_.insert(file);
            Log("取込済みのファイルを削除できない :" + name + " -- " + ec.message());
            return Outcome::Wait;
        }
        group.gone.push_back(identity);
        Log("取込後の削除前に終了していたため削除(取込済み) :" + name);
        return Outcome::Dropped;
    } catch (const qz::sql::SqliteError& e) {
        if (Passing(e.code())) {
            Log("データベースが使用できないため取込待ち :" + name + " -- " + e.what());
            return Outcome::Wait;
        }
        reason = e.what();
        return Outcome::Aside;
    } catch (const std::exception& e) {
        reason = e.what();
        return Outcome::Aside;
    }

    group.stored.push_back({file, keyNo, slot, error, send, *mark, identity});
    return Outcome::Stored;
}

bool ResultImporter::MoveAside(const ImportConfig& config, const fs::path& file, const std::string& reason)
{
    std::error_code ec;
    fs::create_directories(config.asideFolder, ec);
    fs::path target = config.asideFolder / file.filename();
    for (int i = 1; fs::exists(target, ec) && i < 1000; ++i)
        target = config.asideFolder / (file.filename().string() + "." + std::to_string(i));
    // One rename, or on another file system a durable copy before the original goes.
    if (const std::error_code moved = qz::MoveFileTo(file, target)) {
        storedUndeleted_.insert(file);  // cannot move: at least never retried in this run
        Log("取込できず退避もできない :" + file.filename().string() + ":" + reason + " -- " + moved.message());
        return false;
    }
    Log("取込できないため退避 :" + file.filename().string() + ":" + reason);
    return true;
}

} // namespace qz::mainwindow
