/*
 * Wraps SQLite so that failed opens, prepares, binds and steps come out as exceptions with
 * SQLite's message and code. Database owns the connection and a cache of prepared statements keyed
 * by their SQL text. cached() lends a statement out as a lease, which marks it busy and resets it
 * when the lease ends; Transaction runs its BEGIN and COMMIT this way. Leases and statements point
 * back at their connection or its cache, so they must end before the Database is closed, moved or
 * destroyed.
 */
#include "base/foundation/Sqlite.h"
#include "base/foundation/SqliteBusy.h"

#include <unordered_map>

#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace qz::sql {

bool IsBusy(const SqliteError& e)
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

namespace {

[[noreturn]] void Throw(sqlite3* db, int rc, std::string_view context)
{
    std::string msg(context);
    msg += ": ";
    // The connection's message describes its latest failed call, so no other call on it may come
    // between the failure and this line. Without a connection only the general text for the code
    // is left.
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(msg, rc);
}

} // namespace

Database::Database(const std::filesystem::path& path, OpenMode mode, int busyTimeoutMs)
    : path_(path), busyTimeoutMs_(busyTimeoutMs)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    // Asked before the open, which may create the file: afterwards a new file could not be told
    // from an old one, whose permissions are to stay as they are.
    bool existed = std::filesystem::exists(path);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = "open " + path.string() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when the open fails, and it has to be closed.
        // The message is built first because it is read from that handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(msg, rc);
    }
    if (!existed && mode == OpenMode::ReadWriteCreate) ::chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    if (mode != OpenMode::ReadOnly) {
        // A commit that lets the source of the data be deleted must survive a power cut. The
        // pragmas read the file (not a database, disk full): a failure closes the handle again,
        // since no destructor runs for a constructor that throws.
        try {
            exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        } catch (const SqliteError& e) {
            std::string msg = "open " + path.string() + ": " + e.what();
            close();
            throw SqliteError(msg, e.code());
        }
    }
}

// An entry's busy flag is true while a lease holds its statement. Leases keep pointers to both
// members; the map leaves its entries in place when it grows, so only erasing them would break a
// lease.
struct StatementCache {
    struct Entry {
        std::unique_ptr<Statement> st;
        bool busy = false;
    };
    std::unordered_map<std::string, Entry> bySql;
};

// Defined here, where StatementCache is complete, since the header only declares it and unique_ptr
// needs the whole type to delete it.
Database::Database() = default;

Database::~Database() { close(); }

// The cached statements point back at the connection object: a move finalises them (they are
// prepared again on first use).
Database::Database(Database&& other) noexcept
{
    other.dropCache();
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
    busyTimeoutMs_ = other.busyTimeoutMs_;
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        close();
        other.dropCache();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        busyTimeoutMs_ = other.busyTimeoutMs_;
    }
    return *this;
}

NoLockWait::NoLockWait(Database& db) : db_(db)
{
    // A connection that is not open has no handle and is passed over, here and in the destructor.
    if (db_.handle()) sqlite3_busy_timeout(db_.handle(), 0);
}

NoLockWait::~NoLockWait()
{
    if (db_.handle()) sqlite3_busy_timeout(db_.handle(), db_.busyTimeoutMs());
}

void Database::dropCache()
{
    cache_.reset();
}

CachedStatement Database::cached(std::string_view sql)
{
    // Statements are built from this program's own constants, so the set stays small; a cache that
    // grows past this anyway starts over rather than growing without end.
    constexpr std::size_t kMaxKept = 256;
    if (!cache_)
        cache_ = std::make_unique<StatementCache>();
    auto it = cache_->bySql.find(std::string(sql));
    if (it == cache_->bySql.end()) {
        if (cache_->bySql.size() >= kMaxKept) {
            bool anyBusy = false;
            for (const auto& e : cache_->bySql)
                anyBusy = anyBusy || e.second.busy;
            // Clearing the full cache would destroy statements still on lease, so while one is
            // busy the new statement belongs to its lease alone and is not kept.
            if (anyBusy)
                return CachedStatement(std::make_unique<Statement>(*this, sql));
            cache_->bySql.clear();
        }
        auto st = std::make_unique<Statement>(*this, sql);
        it = cache_->bySql.emplace(std::string(sql), StatementCache::Entry{std::move(st), false}).first;
    }
    // The same SQL can be asked for while its first lease is still reading rows. A shared
    // statement would lose its place and its binds, so the second lease gets its own.
    if (it->second.busy)
        return CachedStatement(std::make_unique<Statement>(*this, sql));
    it->second.busy = true;
    return CachedStatement(*it->second.st, &it->second.busy);
}

CachedStatement::CachedStatement(std::unique_ptr<Statement> own) : st_(own.get()), own_(std::move(own)) {}

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : st_(other.st_), busy_(std::exchange(other.busy_, nullptr)), own_(std::move(other.own_))
{
    // The moved-from lease must neither reset the statement nor free its busy flag, as the new one
    // is still using it.
    other.st_ = nullptr;
}

CachedStatement::~CachedStatement()
{
    if (!st_)
        return;
    // Resetting ends a read left partway, as when a caller takes one row and stops, and only then
    // is the statement free for the next lease.
    st_->reset();
    if (busy_)
        *busy_ = false;
}

void Database::close()
{
    dropCache();
    if (db_) {
        // The cached statements are finalised by now. Should another Statement still be alive,
        // sqlite3_close_v2 puts off the real close until it is finalised.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::exec(std::string_view sql)
{
    char* err = nullptr;
    std::string s(sql);
    int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError("exec: " + msg, rc);
    }
}

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

bool Database::tableExists(std::string_view table)
{
    auto st = cached("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st->bind(1, table);
    return st->step();
}

bool Database::columnExists(std::string_view table, std::string_view column)
{
    Statement st(*this, "SELECT 1 FROM pragma_table_info(?1) WHERE name=?2 COLLATE NOCASE");
    st.bind(1, table).bind(2, column);
    return st.step();
}

Statement::Statement(Database& db, std::string_view sql) : db_(&db)
{
    // The length is passed along, so `sql` needs no terminating zero. Only the first statement in
    // the text is prepared; several at once go through exec().
    int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) Throw(db.handle(), rc, "prepare " + std::string(sql));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away right after
    // the call.
    int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Throw(db_->handle(), rc, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) Throw(db_->handle(), rc, "bind");
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) Throw(db_->handle(), rc, "bind");
    return *this;
}

Statement& Statement::bindNull(int index)
{
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) Throw(db_->handle(), rc, "bind");
    return *this;
}

bool Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(db_->handle(), rc, "step");
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // The result is not looked at: it repeats the error of the last step, which step() has already
    // thrown.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::rewind() { sqlite3_reset(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int col) const
{
    const char* n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
}

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::string Statement::text(int col) const
{
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    if (!t) return {};
    // The byte count is asked for after the text, since fetching the text may convert the value.
    // Taking the length from it keeps zero bytes inside the text.
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::optText(int col) const
{
    if (isNull(col)) return std::nullopt;
    return text(col);
}

// A NULL reads as 0 here and in real(); isNull() tells it from a stored 0.
std::int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

// If BEGIN throws, the object was never made, so its destructor does not run and no ROLLBACK is
// sent.
Transaction::Transaction(Database& db) : db_(db) { db_.cached("BEGIN IMMEDIATE")->run(); }

Transaction::~Transaction()
{
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
            // The connection already rolled back (for example after a failed COMMIT).
        }
    }
}

void Transaction::commit()
{
    db_.cached("COMMIT")->run();
    // Set only once COMMIT has succeeded: if it throws, as on a busy database, the destructor
    // still rolls back.
    done_ = true;
}

std::string QuoteIdent(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
        // early.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace qz::sql
