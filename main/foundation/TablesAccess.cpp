/*
 * Wraps one SettingsTables object, held by reference, which must outlive the returned functions.
 */
#include "main/foundation/TablesAccess.h"

#include "base/foundation/SettingsTables.h"

namespace qz {

TablesAccess AccessTo(SettingsTables& tables)
{
    TablesAccess access;
    access.current = [&tables]() -> const SettingsTables& { return tables; };
    access.update = [&tables](const std::function<void(SettingsTables&)>& change) {
        // An exception thrown by change leaves tables as they were.
        SettingsTables copy = tables;
        change(copy);
        tables = std::move(copy);
    };
    return access;
}

} // namespace qz
