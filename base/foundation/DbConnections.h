#pragma once
// The database connections of the main program: the results database QZ_Varnet.hvm (open for the
// program's life), the order database QZ_Varnet2.hvm (opened around each use) and an outside
// database file given by path. All are SQLite files behind qz::sql.
//
// The database password stays a setting (User/DbPassword, with the installation default) because
// other programs read it, but SQLite has no password: the files are protected by their 0600 mode
// in the private data folder. The password is never written to a log or a message.
#include "base/foundation/Sqlite.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace qz {

class Settings;

inline constexpr const char* kDbOpenFailed = "データベースの取得に失敗しました";
inline constexpr const char* kDb2OpenFailed = "データベース2の取得に失敗しました";
inline constexpr const char* kDbCloseFailed = "データベースのＣＬＯＳＥに失敗しました";
inline constexpr const char* kExtDbCloseFailed = "データベースのＣＬＯＳＥに失敗しました(Dyna)";
inline constexpr const char* kDbFileName = "QZ_Varnet.hvm";
inline constexpr const char* kDb2FileName = "QZ_Varnet2.hvm";
inline constexpr const char* kDefaultDbPassword = "qa51736024";

// A failure the program cannot go on after. The window shows what() with the error icon, titled
// with the program name, and ends the program.
// `reason()` is the cause below it (SQLite's text), for the log and the message.
class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& what, std::string reason = {})
        : std::runtime_error(what), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }
private:
    std::string reason_;
};

// The database password setting, or the installation default when it is missing or empty.
std::string DbPassword(const Settings& settings);

class DbConnections {
public:
    // The database folder is read from `settings` (User/DbPath) at every open.
    explicit DbConnections(const Settings& settings);

    // When set, DbOpen/DbOpen2 create a missing database file (first start of an installation);
    // otherwise a missing file is the fatal open failure.
    void setCreateIfMissing(bool create) { create_ = create; }

    // Opens the results database (replacing an open connection). Throws FatalError(kDbOpenFailed).
    sql::Database& DbOpen();
    void DbClose();
    // The results database connection; not open before DbOpen (statements on it then fail).
    sql::Database& Db() { return db_; }

    // The order database, opened before and closed after each use. Throws FatalError(kDb2OpenFailed).
    sql::Database& DbOpen2();
    void DbClose2();
    sql::Database& Db2() { return db2_; }

    // An outside database file: 0 when opened, 1 on any failure (nothing is shown).
    int ExtDbOpen(const std::filesystem::path& path);
    void ExtDbClose();
    sql::Database& ExtDb() { return ext_; }

    std::filesystem::path DbFolder() const;

private:
    sql::Database Open(const char* fileName, const char* failure);

    const Settings& settings_;
    bool create_ = false;
    sql::Database db_, db2_, ext_;
};

} // namespace qz
