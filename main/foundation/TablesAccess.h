#pragma once
// How a settings-table editor reaches the program's loaded tables. The editor works on a copy and
// hands its change in only once its file is written, so whatever reads the tables meanwhile (a
// send the main window's timer makes while the editor is open) sees them whole: as they were
// before the save or as they are after it, never half an edit.
//
//   qz::SettingsTable rows = access.current().KijyunData;     // the editor's working copy
//   ... edit `rows`, write QZ_KIJYUN.DAT ...
//   if (written) access.update([](qz::SettingsTables& t) { t.KijyunRead(); });
//
// `update` runs the change on a copy of the tables as they stand, then that copy replaces them and
// the send's view of them is taken again. A failed write calls no update: memory stays as the
// file still is.
#include <functional>

namespace qz {

class SettingsTables;

struct TablesAccess {
    std::function<const SettingsTables&()> current;
    std::function<void(const std::function<void(SettingsTables&)>&)> update;
};

// The access to `tables` itself, for an editor run without the main window (tests, tools).
TablesAccess AccessTo(SettingsTables& tables);

} // namespace qz
