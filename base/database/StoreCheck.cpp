#include "base/database/StoreCheck.h"

#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <sys/stat.h>

namespace qz::db {

std::string StoreRefusal(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};  // the open says what is wrong
    if (st.st_size == 0)
        return "データベースが空です(0バイト: 復元または複写の失敗)。元のデータベースを戻してください " + file.string();
    // Read only: looking writes nothing into a file this build must not change.
    int version = 0;
    try {
        qz::sql::Database db(file, qz::sql::OpenMode::ReadOnly);
        version = SchemaVersion(db);
    } catch (const qz::sql::SqliteError&) {
        return {};  // not readable as a database: the open for writing reports it
    }
    if (version > CurrentSchemaVersion())
        return "このプログラムより新しい版のデータベースです(版 " + std::to_string(version) + "、このプログラムは版 " +
               std::to_string(CurrentSchemaVersion()) + "まで) " + file.string();
    return {};
}

} // namespace qz::db
