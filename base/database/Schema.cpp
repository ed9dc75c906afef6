#include "base/database/Schema.h"

#include "base/database/DbDetail.h"

#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <span>

namespace qz::db {
namespace {

using qz::sql::Database;
using qz::sql::QuoteIdent;
using qz::sql::Statement;

// "KOMOKU01".."KOMOKU40" carry two digits; "ETC1", "KENSA1_2" do not.
std::vector<std::string> Numbered(std::string_view prefix, int from, int to, bool twoDigits = true,
                                  std::string_view suffix = "")
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        std::string n = std::to_string(i);
        if (twoDigits && n.size() < 2)
            n = "0" + n;
        out.push_back(std::string(prefix) + n + std::string(suffix));
    }
    return out;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct TableDef {
    std::string name;
    std::vector<std::string> columns;     // as older files had them
    std::vector<std::string> spare;       // the upgrade block (first one is the marker)
    std::vector<std::string> numeric;     // columns of number type
};

// KOMOKU12..KOMOKU20 of T_KENSAHEAD and KOMOKU10 of T_KENSABODY are kept as plain text columns so
// the KOMOKU run is unbroken; no routine writes them.
const std::vector<TableDef>& Tables()
{
    static const std::vector<TableDef> defs = [] {
        std::vector<TableDef> d;
        {
            TableDef t{"T_KENSAHEAD", {"KEYNO", "KENSAKIKICD", "KENSAKIKINAME", "KENSAYMD", "KENSAHM",
                                       "KENTAINO", "GAZOUFILE"}, {}, {}};
            Append(t.columns, Numbered("KOMOKU", 1, 20));
            Append(t.columns, {"KANJYAID", "SHIMEI", "SHIMEIKANA", "SEX", "STATUS", "TOROKUYMD", "HENKOYMD",
                               "ERRMSG", "DELETEFLG", "SENDMSG"});
            t.spare = Numbered("KOMOKU", 21, 40);
            d.push_back(t);
        }
        {
            TableDef t{"T_KENSABODY", {"KEYNO", "RENBAN", "KENSACD", "KENSANAME", "IJYOFLG", "KIJYUNFROM",
                                       "KIJYUNTO", "OPTION", "KENSADT", "TANI", "KAISYA"}, {}, {}};
            Append(t.columns, Numbered("KOMOKU", 1, 10));
            Append(t.columns, {"TOROKUYMD", "HENKOYMD"});
            t.spare = Numbered("KOMOKU", 11, 40);
            d.push_back(t);
        }
        {
            TableDef t{"T_KANJYA", {"KANJYAID", "SHIMEI", "SHIMEIKANA", "SEX", "BIRTHYMD"}, {}, {}};
            Append(t.columns, Numbered("KOMOKU", 1, 10));
            Append(t.columns, {"KOSINYMD", "TOROKUYMD"});
            t.spare = Numbered("KOMOKU", 11, 40);
            d.push_back(t);
        }
        {
            TableDef t{"T_KENSAINIT", {"KENSAKIKICD", "KENSAKIKINAME", "PORT", "BAUDRATE", "DATABITS", "STOPBITS",
                                       "PARITY", "FLOW", "TIMEOUT", "MOJICD", "IDHOUHOU", "STUMEI", "ORDERKEY"},
                       {}, {}};
            Append(t.columns, Numbered("ETC", 1, 10, false));
            t.spare = Numbered("ETC", 11, 40, false);
            d.push_back(t);
        }
        d.push_back(TableDef{"T_HOSPITAL", {"HCD", "HOSPITAL", "KENSACD", "TOROKUYMD", "KOSINYMD"}, {}, {"HCD"}});
        d.push_back(TableDef{"T_MEISYO", {"KUBUN", "KEY", "MEISYO"}, {}, {}});
        {
            TableDef t{"T_ORDER", {"KENSAYMD", "RENBAN", "KENSAKIKICD", "ORDERCD", "KENSAHM", "KANJYANM",
                                   "KANJYAKANA", "KANJYAID", "SEX", "AGE", "DOCTOR", "SAIKETUHM", "SIKYU",
                                   "KANJYAINFO", "KENTAICMT", "KENSAZAIRYO1", "KENSAZAIRYO2", "KENTAI_NYUBI",
                                   "KENTAI_1", "KENTAI_2", "KENTAI_NYOU", "KENSACNT"},
                       {}, {"KENSACNT"}};
            Append(t.columns, Numbered("KENSA", 1, 40, false));
            t.spare = Numbered("KENSA", 1, 40, false, "_2");
            d.push_back(t);
        }
        {
            // Work table of the time-series view: one row per shown item, numbered per refill.
            TableDef t{"T_KENSAKIKI", {"KENSAKIKICD"}, {}, {}};
            Append(t.columns, Numbered("ETC", 1, 8, false));
            d.push_back(t);
        }
        // Highest key ever handed out, so that keys of purged records are never given again.
        d.push_back(TableDef{"T_KEYNOLAST", {"ID", "KEYNO"}, {}, {"ID"}});
        return d;
    }();
    return defs;
}

const TableDef* FindTable(std::string_view name)
{
    for (const auto& t : Tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

std::string CreateSql(const TableDef& t, bool withSpare)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + t.name + " (";
    bool first = true;
    auto add = [&](const std::string& c) {
        if (!first) sql += ", ";
        first = false;
        bool numeric = std::find(t.numeric.begin(), t.numeric.end(), c) != t.numeric.end();
        sql += QuoteIdent(c) + (numeric ? " INTEGER" : " TEXT");
    };
    for (const auto& c : t.columns) add(c);
    if (withSpare)
        for (const auto& c : t.spare) {
            add(c);
            sql.replace(sql.size() - 4, 4, "TEXT(200)");
        }
    sql += ")";
    return sql;
}

// Indexes for every look-up the routines make: by key, by patient/date/instrument, by date, the
// deleted records the purge walks, item rows by key and position or code.
constexpr const char* kResultIndexes = R"SQL(
CREATE UNIQUE INDEX IF NOT EXISTS IX_KENSAHEAD_KEYNO ON T_KENSAHEAD(KEYNO);
CREATE INDEX IF NOT EXISTS IX_KENSAHEAD_PATIENT ON T_KENSAHEAD(KANJYAID, KENSAYMD, KENSAKIKICD);
CREATE INDEX IF NOT EXISTS IX_KENSAHEAD_DATE ON T_KENSAHEAD(KENSAYMD, KENSAKIKICD);
CREATE INDEX IF NOT EXISTS IX_KENSAHEAD_DELETED ON T_KENSAHEAD(KEYNO) WHERE DELETEFLG = '1';
CREATE INDEX IF NOT EXISTS IX_KENSABODY_KEY ON T_KENSABODY(KEYNO, RENBAN);
CREATE INDEX IF NOT EXISTS IX_KENSABODY_CODE ON T_KENSABODY(KEYNO, KENSACD);
CREATE UNIQUE INDEX IF NOT EXISTS IX_KANJYA_ID ON T_KANJYA(KANJYAID);
CREATE UNIQUE INDEX IF NOT EXISTS IX_KENSAINIT_CD ON T_KENSAINIT(KENSAKIKICD);
CREATE INDEX IF NOT EXISTS IX_HOSPITAL_HCD ON T_HOSPITAL(HCD);
CREATE UNIQUE INDEX IF NOT EXISTS IX_MEISYO_KEY ON T_MEISYO(KUBUN, "KEY");
)SQL";

constexpr const char* kOrderIndexes = R"SQL(
CREATE UNIQUE INDEX IF NOT EXISTS IX_ORDER_KEY ON T_ORDER(KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD);
CREATE INDEX IF NOT EXISTS IX_ORDER_CD ON T_ORDER(ORDERCD);
CREATE INDEX IF NOT EXISTS IX_ORDER_PATIENT ON T_ORDER(KENSAYMD, KENSAKIKICD, KANJYAID);
CREATE INDEX IF NOT EXISTS IX_ORDER_INFO ON T_ORDER(KANJYAINFO);
)SQL";

// What an import keeps besides its rows. The identity is the key and the row in one b-tree: an
// import writes one more page for it, not three (a row-id table, its key index and an index by
// date); the daily pruning reads the whole table instead, which is small.
constexpr std::string_view kImportedFilesColumns =
    " (FILENAME TEXT NOT NULL, FILESIZE INTEGER NOT NULL, HASH TEXT NOT NULL, TOROKUYMD TEXT NOT NULL, "
    "PRIMARY KEY (FILENAME, FILESIZE, HASH)) WITHOUT ROWID";
constexpr const char* kPendingWritesTable =
    "CREATE TABLE IF NOT EXISTS T_PENDINGWRITE (ID INTEGER PRIMARY KEY AUTOINCREMENT, PATH TEXT NOT NULL, "
    "BYTES TEXT NOT NULL, APPEND INTEGER NOT NULL, MKDIR INTEGER NOT NULL, APPENDAT INTEGER)";
constexpr const char* kPendingSendsTables = R"SQL(
CREATE TABLE IF NOT EXISTS T_SENDPENDING (KEYNO TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS T_SENDDELIVERED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL,
    PRIMARY KEY (KEYNO, WRITER)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS T_SENDPLANNED (KEYNO TEXT NOT NULL, WRITER TEXT NOT NULL, STEP INTEGER NOT NULL,
    KIND INTEGER NOT NULL, PATH TEXT NOT NULL, OTHER TEXT NOT NULL, BYTES BLOB NOT NULL, APPENDAT INTEGER,
    PRIMARY KEY (KEYNO, WRITER, STEP)) WITHOUT ROWID;
)SQL";

// What an import keeps besides its rows, in each database an import writes: the file identities
// and the writes made after a commit in both (an order link keeps them beside its orders), the
// automatic sends owed only in the results database, which holds the records they send.
enum class Store { Results, Orders };

void CreateImportTables(Database& db, Store store)
{
    CreateImportedFilesTable(db);
    CreatePendingWritesTable(db);
    if (store == Store::Results) CreatePendingSendsTable(db);
}

void CreateResults(Database& db, bool withSpare)
{
    detail::WriteScope scope(db);
    for (const auto& t : Tables())
        db.exec(CreateSql(t, withSpare));
    db.exec(kResultIndexes);
    db.exec(kOrderIndexes);
    db.exec("INSERT OR IGNORE INTO T_KEYNOLAST(ID, KEYNO) VALUES (1, '')");
    // Files of the releases before the spare blocks had no import tables either.
    if (withSpare) CreateImportTables(db, Store::Results);
    scope.commit();
}

int AddBlock(Database& db, std::string_view table, std::string_view tableDef)
{
    const TableDef* def = FindTable(tableDef);
    try {
        detail::WriteScope scope(db);
        for (const auto& c : def->spare)
            db.exec("ALTER TABLE " + QuoteIdent(table) + " ADD COLUMN " + QuoteIdent(c) + " TEXT(200)");
        scope.commit();
    } catch (const qz::sql::SqliteError&) {
        // Rolled back as a whole: the next start tries again.
    }
    return 0;
}

// One step of the schema's history: what brings a file of the step before up to `version`.
struct Migration {
    int version;
    void (*bringForward)(Database& db);
};

// Step 1. Files of earlier builds: the identity table as a row-id table with an index by date, and
// the pending writes without their append place. A result file's identity holds its name, size and
// content: it stands only for the file until the import has removed it (a build between knew a
// result by its content alone and left rows of an empty name, which the import forgets). The order
// readers know their files by name, folder entry and time on purpose (an order file rewritten in
// place with the same text is read again), and those names always carry "|".
void FileIdentitiesWithoutRowId(Database& db)
{
    std::string shape;
    {
        Statement st(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'T_IMPORTEDFILE'");
        if (st.step()) shape = qz::AsciiLower(st.text(0));
    }
    if (!shape.empty() && shape.find("without rowid") == std::string::npos) {
        db.exec("DROP TABLE IF EXISTS T_IMPORTEDFILE_NEW");
        db.exec("CREATE TABLE T_IMPORTEDFILE_NEW" + std::string(kImportedFilesColumns));
        db.exec("INSERT OR REPLACE INTO T_IMPORTEDFILE_NEW (FILENAME, FILESIZE, HASH, TOROKUYMD) "
                "SELECT FILENAME, FILESIZE, HASH, TOROKUYMD FROM T_IMPORTEDFILE;"
                "DROP TABLE T_IMPORTEDFILE;"
                "ALTER TABLE T_IMPORTEDFILE_NEW RENAME TO T_IMPORTEDFILE");
    }
    if (db.tableExists("T_PENDINGWRITE") && ColumnExists(db, "T_PENDINGWRITE", "APPENDAT") == 0)
        db.exec("ALTER TABLE T_PENDINGWRITE ADD COLUMN APPENDAT INTEGER");
}

// Step 2. Files of earlier builds got these tables from the import that used them, at its first
// batch: a file no import has written yet lacks them. The results database is the one with the
// result headers.
void ImportTablesInTheSchema(Database& db)
{
    CreateImportTables(db, db.tableExists("T_KENSAHEAD") ? Store::Results : Store::Orders);
}

// Both databases share one history: a step finds the tables it changes or has nothing to do.
constexpr Migration kMigrations[] = {
    {1, FileIdentitiesWithoutRowId},
    {2, ImportTablesInTheSchema},
};

int UserVersion(Database& db)
{
    Statement st(db, "PRAGMA user_version");
    return st.step() ? static_cast<int>(st.int64(0)) : 0;
}

// Each step in its own write transaction, with the version it reaches: a step that fails leaves
// the file at the step before, and the next start tries it again. The version is read under the
// write lock, so two programs starting at once never run a step twice.
void Migrate(Database& db, std::span<const Migration> steps)
{
    if (steps.empty() || UserVersion(db) >= steps.back().version) return;
    for (const Migration& m : steps) {
        detail::WriteScope scope(db);
        if (UserVersion(db) >= m.version) continue;
        m.bringForward(db);
        db.exec("PRAGMA user_version = " + std::to_string(m.version));
        scope.commit();
    }
}

} // namespace

void CreateResultsSchema(Database& db) { CreateResults(db, true); }

void CreateResultsSchemaWithoutSpareColumns(Database& db) { CreateResults(db, false); }

void CreateOrderSchema(Database& db)
{
    detail::WriteScope scope(db);
    db.exec(CreateSql(*FindTable("T_ORDER"), true));
    db.exec(kOrderIndexes);
    CreateImportTables(db, Store::Orders);
    scope.commit();
}

int ColumnExists(Database& db, std::string_view table, std::string_view column)
{
    try {
        if (!db.tableExists(table))
            return 1;
        Statement st(db, "SELECT name FROM pragma_table_info(?1)");
        st.bind(1, table);
        while (st.step())
            if (st.text(0) == column)
                return 1;
        return 0;
    } catch (const qz::sql::SqliteError&) {
        return 1;
    }
}

int KanjyaAlter(Database& db, std::string_view table) { return AddBlock(db, table, "T_KANJYA"); }
int KensaHeadAlter(Database& db, std::string_view table) { return AddBlock(db, table, "T_KENSAHEAD"); }
int KensaBodyAlter(Database& db, std::string_view table) { return AddBlock(db, table, "T_KENSABODY"); }
int KensaInitAlter(Database& db, std::string_view table) { return AddBlock(db, table, "T_KENSAINIT"); }
int OrderAlter(Database& db, std::string_view table) { return AddBlock(db, table, "T_ORDER"); }

void UpgradeResultsSchema(Database& db)
{
    if (ColumnExists(db, "T_KANJYA", "KOMOKU11") == 0) KanjyaAlter(db, "T_KANJYA");
    if (ColumnExists(db, "T_KENSAHEAD", "KOMOKU21") == 0) KensaHeadAlter(db, "T_KENSAHEAD");
    if (ColumnExists(db, "T_KENSABODY", "KOMOKU11") == 0) KensaBodyAlter(db, "T_KENSABODY");
    if (ColumnExists(db, "T_KENSAINIT", "ETC11") == 0) KensaInitAlter(db, "T_KENSAINIT");
    if (ColumnExists(db, "T_ORDER", "KENSA1_2") == 0) OrderAlter(db, "T_ORDER");
    Migrate(db, kMigrations);
}

void UpgradeOrderSchema(Database& db)
{
    if (ColumnExists(db, "T_ORDER", "KENSA1_2") == 0) OrderAlter(db, "T_ORDER");
    Migrate(db, kMigrations);
}

int SchemaVersion(Database& db) { return UserVersion(db); }

int CurrentSchemaVersion() { return kMigrations[std::size(kMigrations) - 1].version; }

void CreateImportedFilesTable(Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS T_IMPORTEDFILE" + std::string(kImportedFilesColumns));
}

void CreatePendingWritesTable(Database& db) { db.exec(kPendingWritesTable); }

void CreatePendingSendsTable(Database& db) { db.exec(kPendingSendsTables); }

std::vector<std::string> TableColumns(std::string_view table)
{
    const TableDef* t = FindTable(table);
    if (!t) return {};
    auto cols = t->columns;
    Append(cols, t->spare);
    return cols;
}

} // namespace qz::db
