// The one order-file pass every link runs (OrderReaders::ReadFiles): listing, readiness, one
// transaction per file (or per call), the archive copy and the writes a file leaves, the delete.
#include "base/orders/OrderReaders.h"

#include "base/database/ImportedFiles.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Files.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/SqliteBusy.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace qz::orders {

namespace {

using Outcome = OrderReaders::Outcome;

// Why a part added to a file after its read, read alone, goes aside.
constexpr const char* kPartGaveNothing = "読込後に追加された部分から取り込めるオーダがありません";
using Context = OrderReaders::Context;

// The work list of a call: the paths found, each ended by CR LF (and an empty line at the end
// where the link writes one), replaced at every call that finds files.
void WriteWorkList(const fs::path& dataFolder, std::string_view name, bool blankEnd, const std::vector<fs::path>& files)
{
    if (name.empty() || dataFolder.empty()) return;
    std::string text;
    for (const fs::path& p : files) text += p.string() + "\r\n";
    if (blankEnd) text += "\r\n";
    qz::WriteFileAtomic(dataFolder / name, qz::ToCp932(text));
}

// The identity under which a stored file is remembered: its name with the inode and modification
// time of this copy on disk. The same file found again (its delete failed, or the program stopped
// between the commit and the delete) matches; a new delivery of the same order file does not.
std::string DiskIdentityName(const fs::path& p)
{
    std::string name = p.filename().string();
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0)
        name += "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                std::to_string(st.st_mtim.tv_nsec);
    return name;
}

} // namespace

OrderReadResult OrderReaders::ReadFiles(const FileRule& rule, int slot, const fs::path& folder, std::string_view link,
                                        const OrderSetup& setup)
{
    OrderReadResult result;
    if (!rule.read || slot < 1 || slot > 10) return result;
    if (qz::UnsafeImportFolder(folder, setup.dataFolder)) {
        LogOnce(folder.string(), "オーダフォルダの指定が不正なため読込まない :" + folder.string());
        return result;
    }
    FlushIfPending(rule);
    const std::string reader = std::to_string(slot) + "|" + std::string(link) + "|" + rule.pattern + "|" + folder.string();
    const std::chrono::system_clock::time_point callTime = Now();
    const std::int64_t now = env_.seconds ? env_.seconds()
                                          : std::chrono::duration_cast<std::chrono::seconds>(callTime.time_since_epoch()).count();
    // The files stored at an earlier call go once they stayed as they were read; what was added to
    // one after its read lies under its name again, and is listed below as a file of its own.
    qz::HeldFiles& held = held_[reader];
    if (!held.Holds() && env_.ready.quietSeconds > 0)
        // The program, slot, link and pattern name the owner: the main program and a capture program
        // may read orders of one slot number side by side, and no reader puts back another's hold.
        held.SetRules({env_.ready.quietSeconds,
                       qz::ClaimOwnerName(std::string(program_invocation_short_name) + "-Order-" + std::to_string(slot) +
                                              "-" + std::string(link) + "-" + rule.pattern,
                                          setup.dataFolder),
                       {}, [this](const std::string& m) { if (env_.log) env_.log(m + " :" + qz::LogTimeText(Now())); }});
    held.Look({folder}, now);
    auto files = qz::FileSearch(folder, rule.pattern);
    if (!files) {
        // A folder below that cannot be read fails the listing: nothing is read until it can be.
        std::error_code ec;
        if (fs::exists(folder, ec))
            LogOnce(folder.string() + "|search", "オーダフォルダが読めないため取込待ち :" + folder.string());
        return result;
    }
    if (files->empty()) return result;
    result.listed = static_cast<int>(files->size());
    WriteWorkList(setup.dataFolder, rule.workList, rule.workListBlankEnd, *files);

    // A file is taken once its writer is done (qz::ReadyFiles): the marks are the slot's and link's
    // own, so another slot or link reading the same folder in the same tick does not count as a
    // second look, nor does its listing of another kind replace them.
    qz::ReadyFiles& steady = seen_.try_emplace(reader, env_.ready).first->second;
    const std::vector<fs::path> ready = steady.Ready(*files, now);
    if (ready.empty()) return result;
    result.files = static_cast<int>(ready.size());

    Context c;
    c.setup = &setup;
    c.link = std::string(link);
    c.slot = slot;
    c.stamp = c.callStamp = qz::TimeStamp(callTime);
    c.log = [this](const std::string& m) { if (env_.log) env_.log(m); };
    archive_->setDataFolder(setup.dataFolder);
    try {
        if (rule.usesResults) c.results = &env_.results();
        if (rule.usesOrders) c.orders = &env_.openOrderDb();
    } catch (const std::exception& e) {
        LogOnce("open", std::string("オーダデータベースが使用できないため取込待ち :") + e.what());
        return result;
    }
    struct CloseOrders {
        OrderEnv& env;
        bool open;
        ~CloseOrders() { if (open && env.closeOrderDb) env.closeOrderDb(); }
    } closeOrders{env_, c.orders != nullptr};

    // One transaction per file, or one for the whole call when the link stores its files together.
    if (rule.finish) {
        // What was added to a file after its read is stored on its own, so that it can be told
        // whether it gave anything.
        std::vector<fs::path> whole, parts;
        for (const fs::path& p : ready) (held.IsAddedPart(p) ? parts : whole).push_back(p);
        bool go = whole.empty() || StoreBatch(rule, c, whole, steady, held, now, result);
        for (const fs::path& p : parts)
            if (go) go = StoreBatch(rule, c, {p}, steady, held, now, result);
    } else {
        for (const fs::path& p : ready)
            if (!StoreBatch(rule, c, {p}, steady, held, now, result)) break;
    }
    if (!rule.doneLog.empty() && result.taken > 0 && env_.log) env_.log(rule.doneLog + qz::LogTimeText(Now()));
    return result;
}

bool OrderReaders::StoreBatch(const FileRule& rule, Context& c, const std::vector<fs::path>& batch,
                              qz::ReadyFiles& steady, qz::HeldFiles& held, std::int64_t now, OrderReadResult& result)
{
    struct Taken { fs::path path; std::string key; };
    std::vector<Taken> taken;
    c.labels.clear();
    c.afterDelete.clear();
    c.raccoOrders.clear();
    c.raccoHadItems.clear();
    Outcome total;
    std::string key;  // of the file at hand, for the messages
    // The rows a file's reading changed: a part added after a read that changed none gave nothing
    // (a reader's count of orders says one for a file whatever it took).
    std::int64_t gave = 0;
    const auto changes = [&c] {
        return (c.results ? sqlite3_total_changes64(c.results->handle()) : 0) +
               (c.orders ? sqlite3_total_changes64(c.orders->handle()) : 0);
    };
    std::error_code ec;
    try {
        qz::sql::Database& idDb = rule.identityInOrders ? *c.orders : *c.results;
        c.writes.clear();
        std::optional<qz::sql::Transaction> tr, to;
        if (c.results) tr.emplace(*c.results);
        if (c.orders) to.emplace(*c.orders);
        for (const fs::path& p : batch) {
            const std::uintmax_t size = steady.Seen(p) ? steady.Seen(p)->size : 0;
            key = p.string() + "|" + std::to_string(size);
            if (size == 0) {
                // Nothing to store, but the file that came is kept with a line that says so.
                const std::string why = "サイズ0のオーダファイルのため取込まない";
                if (SetAside(c.setup->dataFolder, p, why, steady)) ++result.emptied;
                else LogOnce(key, why + " :" + p.string());
                continue;
            }
            c.file = p;
            // The time of this file's reading: a receipt names the second its file was taken in.
            c.stamp = qz::TimeStamp(Now());
            if (!qz::ReadFileBytes(p, c.bytes)) {
                LogOnce(key, "オーダファイルが読めないため残す :" + p.string());
                continue;
            }
            // Changed since the look that found it whole: its writer is at it again. It stays, and
            // is read once it is still; read now, it would go (its hold refused) with the rest unread.
            const std::optional<qz::FileMark> read = qz::FileMarkOf(p), seen = steady.Seen(p);
            if (!read || !seen || !qz::SameFile(*read, *seen) || read->size != c.bytes.size()) continue;
            // A byte that is not Shift_JIS would reach the orders and the patients as a
            // replacement character: the file goes aside with the byte named.
            qz::CheckedText decoded = qz::DecodeCp932(c.bytes);
            if (!decoded.ok()) {
                const std::string why = "文字コードが不正なオーダファイルのため取込まない (" + decoded.error + ")";
                if (!SetAside(c.setup->dataFolder, p, why, steady)) LogOnce(key, why + " :" + p.string());
                continue;
            }
            c.text = std::move(decoded.text);
            const qz::db::FileIdentity id = qz::db::FileIdentity::Of(DiskIdentityName(p), c.bytes);
            if (qz::db::IsImported(idDb, id)) {
                fs::remove(p, ec);
                LogOnce(key, "登録済みのオーダファイルのため削除 :" + p.string());
                continue;
            }
            c.refused.clear();
            const std::int64_t before = changes();
            Outcome out = rule.read(c);
            gave += changes() - before;
            // Read: the file's text is no longer needed, and its bytes go on as the archive copy.
            std::string().swap(c.text);
            if (out.keep) {
                c.writes.clear();
                if (out.setAside && SetAside(c.setup->dataFolder, p, out.why, steady)) continue;
                LogOnce(key, out.why + " :" + p.string());
                if (!out.status.empty()) result.statusText = out.status;
                continue;  // alone in its batch: what it wrote is rolled back
            }
            // What its writer added after a file was read, read alone: where it gives no order (its
            // header went with the file it was added to), it goes aside with its reason, never
            // taken for nothing. Alone in its batch, it wrote nothing.
            if (!rule.finish && gave == 0 && c.writes.empty() && c.refused.empty() && held.IsAddedPart(p)) {
                c.writes.clear();
                if (!SetAside(c.setup->dataFolder, p, kPartGaveNothing, steady)) LogOnce(key, std::string(kPartGaveNothing) + " :" + p.string());
                continue;
            }
            qz::db::MarkImported(idDb, id, c.stamp);
            if (!c.refused.empty() && !c.setup->dataFolder.empty()) {
                const fs::path copy = qz::FreeNameIn(c.setup->dataFolder / "Quarantine" / "Order", p.filename());
                c.writes.push_back({copy, std::move(c.refused), false, true});
                if (env_.log) env_.log("取込まなかったオーダ行を退避 :" + p.string() + " -> " + copy.string());
            }
            // The archive copy is written with the file's other writes once its rows are
            // committed; a copy that cannot be made yet does not keep the orders waiting.
            // The archive copy first, then what the file gives besides (a receipt after the copy).
            if (rule.archive)
                c.writes.insert(c.writes.begin(),
                                {archive_->CopyPath("OLog", 0, qz::TimeStamp(Now()), archive_->NextNumber(), "dat"),
                                 std::move(c.bytes), false, true});
            for (const qz::db::PendingWrite& w : c.writes) qz::db::AddPendingWrite(idDb, w);
            c.writes.clear();
            taken.push_back({p, key});
            total.stored += out.stored;
            if (!out.status.empty()) total.status = out.status;
        }
        if (taken.empty()) return true;
        if (rule.finish) {
            const std::int64_t before = changes();
            const Outcome f = rule.finish(c);
            gave += changes() - before;
            total.stored += f.stored;
            if (!f.status.empty()) total.status = f.status;
        }
        if (rule.finish && gave == 0 && c.writes.empty() && batch.size() == 1 && held.IsAddedPart(batch.front())) {
            // An added part alone that gave no order: rolled back, and aside as above.
            c.writes.clear();
            c.afterDelete.clear();
            c.labels.clear();
            if (!SetAside(c.setup->dataFolder, batch.front(), kPartGaveNothing, steady))
                LogOnce(key, std::string(kPartGaveNothing) + " :" + batch.front().string());
            return true;
        }
        for (const qz::db::PendingWrite& w : c.writes) qz::db::AddPendingWrite(idDb, w);
        if (tr) tr->commit();
        if (to) to->commit();
    } catch (const qz::sql::SqliteError& e) {
        if (qz::sql::IsBusy(e)) {
            // Said once a minute while the lock stays: a reader that does not wait for it (the
            // bidirectional capture program's poll) meets it at every poll.
            LogOnce("busy" + c.stamp.substr(0, 12), "データベースが使用中のためオーダ取込待ち :" + c.file.string());
            return false;
        }
        LogOnce(key, "オーダが登録できないため残す :" + c.file.string() + ":" + e.what());
        return true;
    } catch (const std::exception& e) {
        LogOnce(key, std::string(e.what()) + " :" + c.file.string());
        return true;
    }
    (rule.identityInOrders ? ordersPending_ : resultsPending_) = !FlushWrites(rule.identityInOrders ? *c.orders : *c.results);
    // Each file held until it stayed as it was read (a writer on another machine may still add to
    // it), else removed now.
    for (const Taken& t : taken) {
        const std::optional<qz::FileMark> seen = steady.Seen(t.path);
        if (seen && held.Hold(t.path, *seen, now)) {
            steady.Forget(t.path);
            continue;
        }
        if (!fs::remove(t.path, ec) || ec) LogOnce(t.key, "オーダファイルが削除できません :" + t.path.string());
    }
    for (auto& f : c.afterDelete) f();
    if (env_.printLabel)
        for (const Label& l : c.labels) env_.printLabel(l);
    result.taken += static_cast<int>(taken.size());
    result.stored += total.stored;
    if (!total.status.empty()) result.statusText = total.status;
    return true;
}

bool OrderReaders::SetAside(const fs::path& dataFolder, const fs::path& file, const std::string& why,
                            qz::ReadyFiles& steady)
{
    if (dataFolder.empty()) return false;
    const fs::path quarantine = dataFolder / "Quarantine" / "Order";
    std::error_code ec;
    fs::create_directories(quarantine, ec);
    const fs::path target = qz::FreeNameIn(quarantine, file.filename());
    if (ec || (ec = qz::MoveFileTo(file, target))) return false;  // kept where it is (logged by the caller)
    steady.Forget(file);
    if (env_.log) env_.log(why + "、退避 :" + file.string() + " -> " + target.string());
    return true;
}

bool OrderReaders::FlushWrites(qz::sql::Database& db)
{
    try {
        const std::vector<qz::db::FailedWrite> failed = qz::db::FlushPendingWrites(db);
        for (const qz::db::FailedWrite& f : failed)
            LogOnce("write" + f.write.path.string(), "ファイルが書込めないため次回に書込み :" + f.write.path.string() + ":" + f.why);
        return failed.empty();
    } catch (const qz::sql::SqliteError& e) {
        // Busy or failing: the writes stay recorded for the next call.
        LogOnce("flush", std::string("ファイルの書込みを次回に延期 :") + e.what());
        return false;
    }
}

void OrderReaders::FlushIfPending(const FileRule& rule)
{
    bool& pending = rule.identityInOrders ? ordersPending_ : resultsPending_;
    if (!pending) return;
    try {
        if (rule.identityInOrders) {
            qz::sql::Database& db = env_.openOrderDb();
            pending = !FlushWrites(db);
            if (env_.closeOrderDb) env_.closeOrderDb();
        } else if (env_.results) {
            pending = !FlushWrites(env_.results());
        }
    } catch (const std::exception&) {
        // No database now: the writes wait for a later call.
    }
}

} // namespace qz::orders