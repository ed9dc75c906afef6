#pragma once
// Table definitions of the results database (QZ_Varnet.hvm) and the order database
// (QZ_Varnet2.hvm), owned in this one place. Every column is text except T_HOSPITAL.HCD and
// T_ORDER.KENSACNT, which are numbers. A new installation starts from an empty file: the tables
// are created when missing. Files made before the spare-column blocks existed are brought up to
// date by the upgrade routines, one block per table, tested by a marker column; every later change
// of shape is a numbered step, and a file records the last step it has had in its
// `PRAGMA user_version`, so that a site's file of any earlier build is brought forward at start.
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

// Creates every table and index of the results database that is missing (with all columns,
// spare blocks included, and the import tables below). Safe to run at every start.
void CreateResultsSchema(qz::sql::Database& db);
// Creates T_ORDER and its indexes in the order database, with the identity and pending-write
// tables of the imports that keep their files' identities there.
void CreateOrderSchema(qz::sql::Database& db);

// 1 when `table` has a column named exactly `column` (case counts), 0 when not. When the table
// cannot be read at all the answer is 1, so that no upgrade is tried on it.
int ColumnExists(qz::sql::Database& db, std::string_view table, std::string_view column);

// Add the spare-column block of their table to the named table: all columns or none (one
// transaction). A failure leaves the table unchanged; the routines still answer 0 and the next
// start tries again. Nothing is shown or logged here.
int KanjyaAlter(qz::sql::Database& db, std::string_view table);      // KOMOKU11..KOMOKU40
int KensaHeadAlter(qz::sql::Database& db, std::string_view table);   // KOMOKU21..KOMOKU40
int KensaBodyAlter(qz::sql::Database& db, std::string_view table);   // KOMOKU11..KOMOKU40
int KensaInitAlter(qz::sql::Database& db, std::string_view table);   // ETC11..ETC40
int OrderAlter(qz::sql::Database& db, std::string_view table);       // KENSA1_2..KENSA40_2

// The start-up's upgrade of the results database, in its order: T_KANJYA, T_KENSAHEAD,
// T_KENSABODY, T_KENSAINIT, T_ORDER, each only when its marker column is missing; then every
// numbered step the file has not had, each in its own transaction. Throws qz::sql::SqliteError
// when a step cannot be made (the file stays at the step before).
void UpgradeResultsSchema(qz::sql::Database& db);
// The same for T_ORDER of the order database, and its numbered steps.
void UpgradeOrderSchema(qz::sql::Database& db);
// The last step a file has had (0: none, a file of a build before the steps), and the last step
// this build knows.
int SchemaVersion(qz::sql::Database& db);
int CurrentSchemaVersion();

// What an import keeps besides its rows, part of the schemas above (each safe to run again; a send
// looks for its records only where the tables are, as a database of another program may lack
// them): the identities of stored files (base/database/ImportedFiles.h), the writes made after a
// commit (PendingWrites.h) and the automatic sends still owed (main/database/PendingSends.h).
void CreateImportedFilesTable(qz::sql::Database& db);
void CreatePendingWritesTable(qz::sql::Database& db);
void CreatePendingSendsTable(qz::sql::Database& db);

// Names of the columns of a table as this program defines them (spare blocks included), in
// table order. Empty for an unknown table.
std::vector<std::string> TableColumns(std::string_view table);

// For tests of the upgrade: creates the tables as files of older releases had them, without the
// spare-column blocks and without the import tables.
void CreateResultsSchemaWithoutSpareColumns(qz::sql::Database& db);

} // namespace qz::db
