#pragma once
// Whether a database error means only that another connection holds the lock (SQLITE_BUSY or
// SQLITE_LOCKED): the work is worth trying again at a later tick.
#include "base/foundation/Sqlite.h"

namespace qz::sql {

bool IsBusy(const SqliteError& e);

} // namespace qz::sql
