#pragma once
// The result windows that the main window's lists and menus open: the detail window of one
// record, the same-day view and the time-series view. Each is modal over the main window and tells
// whether it stored a change (the lists are then refreshed).
#include "main/detail/DetailUi.h"
#include "main/mainwindow/lists/ResultOpen.h"

#include <string>
#include <vector>

class QWidget;

namespace qz { class Settings; }
namespace qz::sql { class Database; }

namespace qz::mainwindow {

// Opens a page of the linked patient-record product's local web server ("/~qzn/...?...").
void OpenLocalPage(const std::string& pathAndQuery);

// Hooks for ResultPages. `gluCodes` (the item codes of QZ_GLU.DAT) is read at each opening, so the
// caller may reload it. `send` is the windows' send of ticked items (the detail send).
qz::lists::ResultWindowHooks ResultWindowHooksFor(qz::sql::Database& db, const qz::Settings& settings,
                                                  const std::vector<std::string>& gluCodes, QWidget* parent,
                                                  qz::detail::ItemSendFn send = {});

} // namespace qz::mainwindow
