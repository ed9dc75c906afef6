/*
 * Lays out the data folder and guards it for one running instance. Preparation creates only what
 * is absent and swallows its errors, so CheckDataFolders has to run after it to learn which
 * folders are missing. InstanceLock opens its file inside the folder and therefore also needs the
 * folder to exist.
 */
#include "main/mainwindow/DataFolder.h"

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

const char* const kSubfolders[] = {"QZ_CommOut", "QZ_CommOut2", "QZ_CommWK", "QZ_CommKarteWK", "QZ_CommOut3"};

void MakePrivateFolder(const fs::path& p)
{
    std::error_code ec;
    if (fs::is_directory(p, ec)) return;
    if (::mkdir(p.c_str(), 0700) != 0) return;
}

// A database file made from nothing has every table of the project's schema.
template <typename CreateFn>
void CreateDatabase(const fs::path& file, CreateFn create)
{
    std::error_code ec;
    if (fs::exists(file, ec)) return;
    // Built beside the target and renamed into place, so a failed creation leaves no half file.
    fs::path tmp = file;
    tmp += ".new";
    // Leftovers of an interrupted creation would otherwise be opened as the new database.
    fs::remove(tmp, ec);
    try {
        {
            qz::sql::Database db(tmp);
            create(db);
            // Only the main file is renamed, so the write-ahead log's content is moved into it and
            // the database closed by the end of this block first.
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        fs::remove(fs::path(tmp.string() + "-wal"), ec);
        fs::remove(fs::path(tmp.string() + "-shm"), ec);
        fs::rename(tmp, file, ec);
    } catch (const std::exception&) {
        fs::remove(tmp, ec);
    }
}

} // namespace

fs::path ShareFolder(const fs::path& binFolder)
{
    // "/opt/x/bin" gives "/opt/x/share/qz-varnet"; with a trailing slash the result would lie
    // inside bin.
    return binFolder.parent_path() / "share" / "qz-varnet";
}

fs::path PrepareDataFolder(const fs::path& parent, const fs::path& shareFolder)
{
    fs::path data = parent / "QZ_Varnet";
    std::error_code ec;
    // A fresh account may not have ~/.local/share yet.
    fs::create_directories(parent, ec);
    MakePrivateFolder(data);
    for (const char* sub : kSubfolders) MakePrivateFolder(data / sub);
    CreateDatabase(data / "QZ_Varnet.hvm", [](qz::sql::Database& db) { qz::db::CreateResultsSchema(db); });
    CreateDatabase(data / "QZ_Varnet2.hvm", [](qz::sql::Database& db) { qz::db::CreateOrderSchema(db); });
    fs::path kijyun = shareFolder / "QZ_KIJYUN.DAT";
    if (fs::is_regular_file(kijyun, ec) && !fs::exists(data / "QZ_KIJYUN.DAT", ec))
        fs::copy_file(kijyun, data / "QZ_KIJYUN.DAT", ec);
    return data;
}

std::optional<int> CheckDataFolders(const fs::path& dataFolder)
{
    std::error_code ec;
    if (!fs::is_directory(dataFolder, ec)) return 0;
    // Checked in this order: with QZ_CommOut2 and QZ_CommOut3 both missing, 3 is returned.
    const std::pair<const char*, int> checks[] = {
        {"QZ_CommOut", 2}, {"QZ_CommOut2", 3}, {"QZ_CommWK", 4}, {"QZ_CommOut3", 5}};
    for (auto [name, number] : checks)
        if (!fs::is_directory(dataFolder / name, ec)) return number;
    return std::nullopt;
}

InstanceLock::InstanceLock(const fs::path& dataFolder)
{
    // O_CLOEXEC keeps the descriptor out of started programs, which would otherwise hold the lock
    // after this one ends.
    int fd = ::open((dataFolder / "QZ_Varnet.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close can change it.
        heldElsewhere_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

} // namespace qz::mainwindow
