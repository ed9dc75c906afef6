#pragma once
// A thin RAII layer over SQLite: a connection, prepared statements with typed binds and column
// reads, and scoped transactions. Several programs open the same files, so every connection runs in
// WAL mode with a busy time-out. Errors are reported as SqliteError exceptions carrying SQLite's text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qz::sql {

class CachedStatement;
class Statement;
struct StatementCache;

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }
private:
    int code_;
};

enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

class Database {
public:
    Database();
    // Opens `path`; a created file gets mode 0600. `busyTimeoutMs` bounds the wait for another
    // process's lock.
    explicit Database(const std::filesystem::path& path, OpenMode mode = OpenMode::ReadWriteCreate,
                      int busyTimeoutMs = 10000);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    void close();
    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }

    // Runs one or more statements without parameters (schema, pragmas).
    void exec(std::string_view sql);
    std::int64_t lastInsertRowId() const;
    int changes() const;
    // True when `table` has a column named `column` (case-insensitive).
    bool columnExists(std::string_view table, std::string_view column);
    bool tableExists(std::string_view table);

    // The statement of `sql`, prepared once for this connection and kept until it closes: for the
    // statements a writer runs per record. The lease resets the statement and its binds when it
    // ends; a statement still leased elsewhere is prepared afresh for this lease.
    CachedStatement cached(std::string_view sql);

    // The bound of the wait for another process's lock, as opened.
    int busyTimeoutMs() const { return busyTimeoutMs_; }

private:
    void dropCache();

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::unique_ptr<StatementCache> cache_;
    int busyTimeoutMs_ = 0;
};

// For its life, a lock another process holds is met at once (SQLITE_BUSY) instead of waited for:
// for work that must never hold up what runs beside it on the same thread, and is tried again
// later. The connection's own bound comes back at the end.
class NoLockWait {
public:
    explicit NoLockWait(Database& db);
    ~NoLockWait();
    NoLockWait(const NoLockWait&) = delete;
    NoLockWait& operator=(const NoLockWait&) = delete;

private:
    Database& db_;
};

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    // Binds are 1-based like SQLite's. Returns *this so binds chain.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bindNull(int index);
    // Binds every argument in order, starting at 1.
    template <typename... Args>
    Statement& bindAll(const Args&... args) { int i = 1; (bind(i++, args), ...); return *this; }

    // Advances to the next row; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Ready for another run, every parameter cleared to NULL.
    void reset();
    // Ready for another run in which every parameter is bound again: the old values stay until
    // rebound, and their buffers are reused (cheaper than reset() for a statement run per row).
    void rewind();

    int columnCount() const;
    std::string columnName(int col) const;
    bool isNull(int col) const;
    // Text of a column; NULL reads as "".
    std::string text(int col) const;
    std::optional<std::string> optText(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;

private:
    Database* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A statement taken from its connection's cache (Database::cached) for one use.
class CachedStatement {
public:
    CachedStatement(Statement& kept, bool* busy) : st_(&kept), busy_(busy) {}
    explicit CachedStatement(std::unique_ptr<Statement> own);
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    CachedStatement(CachedStatement&& other) noexcept;

    Statement& operator*() const { return *st_; }
    Statement* operator->() const { return st_; }

private:
    Statement* st_;
    bool* busy_ = nullptr;
    std::unique_ptr<Statement> own_;
};

// Begins a transaction on construction (IMMEDIATE, so a writer waits for the lock up front instead
// of failing in the middle); rolls back on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
private:
    Database& db_;
    bool done_ = false;
};

// Quotes an identifier such as a column named OPTION or KEY.
std::string QuoteIdent(std::string_view name);

} // namespace qz::sql
