#pragma once
// The master-file editor windows as the rest of the main program opens them. Each opens one
// settings-table file in the one editor window (MasterFileForm) modally and returns when it has
// closed; nothing is returned. The editor starts from the main window's table and hands it in
// again after every stored row, so a send made meanwhile uses the row at once (rows marked
// deleted stay in effect); a save at close writes the file (backup first), reads it back and
// hands that table in.
//
//   qz::masters::MasterContext ctx;
//   ctx.tables = window.tablesAccess();  ctx.settings = &window.settings();  ctx.db = &window.database();
//   qz::masters::FormGluEdit(ctx);
// (main/app/MasterContext.h builds this context from the main window.)
#include "base/foundation/SettingsTables.h"
#include "main/foundation/TablesAccess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace qz { class Settings; }
namespace qz::sql { class Database; }
namespace qz::detail { class Prompter; }

namespace qz::masters {

struct MasterFile;
class MasterFileForm;

struct MasterContext {
    // The program's settings tables: the editor starts from its table in `tables.current()` and
    // hands it in through `tables.update` (the main window's copy-and-swap) after every stored row
    // and, after a good save, as read back from the file. Not set: the file is read afresh and
    // nothing is handed in.
    qz::TablesAccess tables;
    // The settings held since start-up (data folder "AppPath", DispPos/DispX/DispY, Option1, Entry).
    const qz::Settings* settings = nullptr;
    // The results database: instrument master and name master look-ups (null: none listed, every
    // instrument code unknown).
    qz::sql::Database* db = nullptr;
    // Folder of the shipped files; the instruments' initial data are DAT/<code>.dat below it.
    std::filesystem::path shareFolder;
    // Data folder; empty: the settings' "AppPath".
    std::filesystem::path dataFolder;
    // Message boxes; null: on the screen.
    qz::detail::Prompter* prompter = nullptr;
    std::string msgTitle = "QZ_Varnet";
    // Clock that names the backups; null: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
    QWidget* parent = nullptr;
};

// Reference ranges (QZ_KIJYUN.DAT), value conversions (QZ_HENKAN.DAT), manual-entry items
// (QZ_ENTRY.DAT: read from the file when manual entry is off at start-up, the table then never
// having been loaded), glucose items (QZ_GLU.DAT), the Toshiba order-code map
// (QZ_ORDER_TOSHIBA.DAT), the J-DOME item mapping (QZ_KENSAKOMOKU2380.DAT) and the item-code
// table of instrument 2360, 2990, 3000, 3150 or 1610 (read afresh from its file; another code
// opens nothing).
void FormKijyun(const MasterContext& ctx);
void FormHenkan(const MasterContext& ctx);
void FormEntryEdit(const MasterContext& ctx);
void FormGluEdit(const MasterContext& ctx);
void FormOrderToshiba(const MasterContext& ctx);
void FormKomokuJdome(const MasterContext& ctx);
void FormKomoku(const MasterContext& ctx, std::string_view kikiCd);
// The item-table button of the instrument-slot window: the J-DOME mapping for 2380, the item-code
// table for 2360, 2990, 3000, 3150 and 1610, nothing for another code.
void FormItemTable(const MasterContext& ctx, std::string_view kikiCd);

// The window of a file, not yet shown (for the functions above and for tests); null for a
// KomokuFile-less code.
std::unique_ptr<MasterFileForm> MakeMasterForm(const MasterFile& file, const MasterContext& ctx);

} // namespace qz::masters
