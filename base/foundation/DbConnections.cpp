#include "base/foundation/DbConnections.h"

#include "base/foundation/Settings.h"

namespace qz {

std::string DbPassword(const Settings& settings)
{
    // Read from the file at every open, as the other programs do; never logged.
    std::string value = settings.ini().GetValue("User", "DbPassword", "");
    return value.empty() ? std::string(kDefaultDbPassword) : value;
}

DbConnections::DbConnections(const Settings& settings) : settings_(settings) {}

std::filesystem::path DbConnections::DbFolder() const
{
    return settings_.Get("User", "DbPath");
}

sql::Database DbConnections::Open(const char* fileName, const char* failure)
{
    std::filesystem::path folder = DbFolder();
    if (folder.empty()) throw FatalError(failure);
    try {
        return sql::Database(folder / fileName, create_ ? sql::OpenMode::ReadWriteCreate : sql::OpenMode::ReadWrite);
    } catch (const sql::SqliteError& e) {
        throw FatalError(failure, e.what());
    }
}

sql::Database& DbConnections::DbOpen()
{
    db_.close();
    db_ = Open(kDbFileName, kDbOpenFailed);
    return db_;
}

void DbConnections::DbClose()
{
    db_.close();
}

sql::Database& DbConnections::DbOpen2()
{
    db2_.close();
    db2_ = Open(kDb2FileName, kDb2OpenFailed);
    return db2_;
}

void DbConnections::DbClose2()
{
    db2_.close();
}

int DbConnections::ExtDbOpen(const std::filesystem::path& path)
{
    ext_.close();
    try {
        ext_ = sql::Database(path, sql::OpenMode::ReadWrite);
        return 0;
    } catch (const sql::SqliteError&) {
        return 1;
    }
}

void DbConnections::ExtDbClose()
{
    ext_.close();
}

} // namespace qz
