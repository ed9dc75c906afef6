#pragma once
// What the main window needs of subsystems that other work builds (settings forms, orders, the
// linked patient-record product and patient imports, printing, manual entry and health-check
// windows). Each is a hook: an empty hook means that subsystem is not part of this build, and the
// window skips the step (it never pretends the step succeeded).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz { class Settings; }
namespace qz::send { struct LinkedProductFolders; }

namespace qz::mainwindow {

struct MainServices {
    // Instrument-slot settings form (FormKihon), modal; true when it stored changes.
    std::function<bool()> slotSettingsForm;
    // Start-up splash (FormNaviDisp), modal; shown at most once per program run.
    std::function<void()> splash;
    // Linked patient-record product: finds its init.dat (true when found).
    std::function<bool()> linkedProductFind;
    // Patient list of the linked product into the patient table (start-up, menu).
    std::function<void()> linkedPatientListRead;
    // Every fortieth tick while the linked product is on: reception list and recent patients.
    std::function<void()> linkedProductPoll;
    // The linked product's folders that its init.dat named, for every send the window makes.
    std::function<void(qz::send::LinkedProductFolders&)> linkedFolders;
    // Where the linked product was found, for the settings form's information lines: its init.dat
    // net flag, server and share (fields 1, 5, 6) and the folder it was found in.
    std::function<std::array<std::string, 4>()> linkedPlace;
    // Order folder of a slot: (order link kind, slot, folder, link number "1"/"2"). `stored` sets
    // the tick's update flag to orders; a status text goes to panel 1 of the status bar.
    struct OrderReadResult {
        bool stored = false;
        std::string statusText;
        bool listed = false;  // order files found: the hourglass shows until the tick ends
    };
    std::function<OrderReadResult(const std::string& kind, int slot, const std::string& folder,
                                  const std::string& link)>
        orderRead;
    // Order look-up of order links 8, 10, 11 for the import; see ImportHooks::orderSearch.
    std::function<bool(std::string_view link, std::string_view kanjyaId, std::string_view ymd,
                       std::string_view kikiCd, std::string& orderNo, std::string& orderKanjyaId)>
        orderSearch;
    // Patient files of other systems: (source kind "2".."15", source "1"/"2", file given).
    std::function<void(const std::string& kind, const std::string& source, bool fileGiven)> patientRead;
    // Automatic print of a stored record after import, with the importing slot's Print value;
    // returns the status-bar text ("" for none).
    std::function<std::string(const std::string& keyNo, const std::string& printKind)> printRecord;
    // The print button. `printer` is the device chosen in the print dialog; the result sheet of
    // a record may replace it by its slot's printer, which then stays the chosen one. Returns the
    // status-bar text ("" for none).
    std::function<std::string(const std::string& keyNo, std::string& printer)> printSheet;
    // A report's failure, shown in an error box under its title; empty when it printed.
    struct ReportFailure {
        std::string message, title;
        bool information = false;   // the workbook's own messages stand under the information icon
    };
    // Reports print in the background; `done` runs on the window's thread when one has ended.
    using ReportDone = std::function<void(const ReportFailure&)>;
    // Period report (PrintMode "3") over the patients of the selected records, one entry per
    // record, for the dates `from` to `to` ("YYYYMMDD").
    std::function<void(const std::string& from, const std::string& to, const std::vector<std::string>& kanjyaIds,
                       const std::string& printer, ReportDone done)>
        periodReport;
    // Test report (PrintMode "4") over the (patient ID, examination date) of the selected records.
    std::function<void(const std::string& from, const std::string& to,
                       const std::vector<std::pair<std::string, std::string>>& rows, const std::string& printer,
                       ReportDone done)>
        trendReport;
    // Manual-entry window for a slot (code 9998, 0 when no slot has it), on a stored manual-entry
    // result when `keyNo` is given; true when it stored data, nothing when no window could open
    // (both modeless windows already open).
    std::function<std::optional<bool>(int slot, const std::string& keyNo)> manualEntry;
    // Health-check / registry entry window of a code (9050, 9060, 9080, 2380) on a record; true
    // when it stored data.
    std::function<bool(const std::string& code, const std::string& keyNo)> healthCheckForm;
    // Whether this build has the entry window of a code; the health-check button is shown only
    // for a slot whose code has one.
    std::function<bool(const std::string& code)> hasHealthCheckForm;
    // Lab-value request to the linked patient-record product's local page for a patient ID and a
    // date ("YYYY/MM/DD" or ""): the page leaves "<id>.lab" in the hand-over folder. Empty: the
    // forms' lab-value fetch reports that it is not available.
    std::function<void(const std::string& id, const std::string& date)> laboRequest;
    // Rack-position window (one for all slots).
    std::function<void(bool show)> rackWindow;
    // Whether the rack-position window is open (it may have been closed from its own menu).
    std::function<bool()> rackWindowOpen;
    // Barcode label window (FormBarcode) and patient label window (FormLabel), both modeless.
    std::function<void()> barcodeWindow;
    std::function<void()> labelWindow;
    // At the end of the program: closes the manual-entry windows (before the database work of the
    // shutdown), and the rack-position and label windows.
    std::function<void()> closeEntryWindows;
    std::function<void()> closeLabelWindows;
    // General settings form (FormOption), modal, on the window's held settings; true when it
    // saved them.
    std::function<bool(qz::Settings& settings)> generalSettingsForm;
    // Data-conversion form (FormConvert), modal; `send` is the window's send of one record in
    // send mode "1" (negative when no send was made).
    std::function<void(const std::function<int(const std::string& keyNo)>& send)> convertForm;
    // Master tables and lists, modal: the reference-range and value-conversion editors, the name
    // master editor (true when a name changed: the window then re-displays), the supported
    // instruments, the patients and the orders.
    std::function<void()> kijyunForm, henkanForm;
    std::function<bool()> meisyoForm;
    std::function<void()> instrumentList, patientList, orderList;
    // Output-target settings windows: the items of 設定 > 出力設定 as (window name, item text), and
    // the modal window of a name. Nothing is re-read after it closes.
    std::vector<std::pair<std::string, std::string>> outputSettingsItems;
    std::function<void(const std::string& name)> outputSettingsForm;
};

} // namespace qz::mainwindow
