#pragma once
// How a settings-table editor reaches the program's loaded tables. The editor edits its own rows
// and hands the table in after every stored row (an update, an append), so whatever reads the
// tables meanwhile (a send the main window's timer makes while the editor is open) sees each
// stored row at once and never half a row; rows marked deleted stay in effect until the file is
// written, when the table read back from it is handed in.
//
//   qz::SettingsTable rows = access.current().KijyunData;     // the editor's rows
//   ... store a row in `rows` ...
//   access.update([&](qz::SettingsTables& t) { t.KijyunData = rows; });
//
// `update` runs the change on a copy of the tables as they stand, then that copy replaces them and
// the send's view of them is taken again.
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
