#pragma once
#include "main/send/core/WriterRegistry.h"

namespace qz::send {
// DynaEdit (text file) and DynaEdit2/3/4 (rows of DYNA's own database).
void RegisterDynaWriters(WriterRegistry& r);

SendResultCode DynaEdit(SendContext& ctx);
SendResultCode DynaEdit2(SendContext& ctx);
SendResultCode DynaEdit3(SendContext& ctx);
SendResultCode DynaEdit4(SendContext& ctx);
// The ODBC connection string of section DYNA: DSN or Driver, the database file (MDB) and the
// site's credentials (UID, PWD), none of them built in.
std::string DynaConnectionString(const SendContext& ctx);
} // namespace qz::send
