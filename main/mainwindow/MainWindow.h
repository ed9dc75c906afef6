#pragma once
// The main window of QZ_Varnet: start-up (data folder, single instance, settings, databases, slot
// buttons, automatic connection), the capture programs of the ten instrument slots, the 3-second
// main timer with the result import, the list pages' buttons, and the shutdown. The work is
// spread over one source file per concern (listed in MainWindow.cpp and below); the hooks into
// other subsystems are MainServices.
#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"
#include "base/ui/WaitPointer.h"
#include "main/mainwindow/DataFolder.h"
#include "main/mainwindow/MainServices.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <exception>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QAction;
class QDateEdit;
class QPoint;
class QMenu;

namespace qz { class SettingsTables; struct TablesAccess; }
namespace qz::controls { class TobrenXPButton; }
namespace qz::db { struct RackTable; }
namespace qz::send { class SettingsView; class ResendPrompt; struct SendTables; struct SendCounters; struct SendEnvironment; }
namespace qz::send { class HttpLocalPages; class SoundPlayer; }
namespace qz::lists { class ResultPages; }

namespace qz::mainwindow {

class CaptureManager;
class ResultImporter;
class OffGuiThreadPages;

// Message boxes of the main window; tests answer them.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void error(const QString& text) = 0;
    virtual void info(const QString& text) = 0;
    virtual bool okCancel(const QString& text) = 0;
    // The same boxes under a title of their own instead of the program's ("確認").
    virtual void titledInfo(const QString& text, const QString& /*title*/) { info(text); }
    virtual bool titledOkCancel(const QString& text, const QString& /*title*/) { return okCancel(text); }
    virtual void titledError(const QString& text, const QString& /*title*/) { error(text); }
    // An OK/Cancel question under the information icon (the send's re-send question).
    virtual bool titledInfoOkCancel(const QString& text, const QString& title) { return titledOkCancel(text, title); }
    // The print dialog: false when cancelled, else `device` names the chosen printer (or the PDF
    // file a print to file writes).
    virtual bool choosePrinter(std::string& /*device*/) { return false; }
};

struct MainWindowOptions {
    std::filesystem::path binFolder;  // where the capture programs are
    Prompter* prompter = nullptr;     // null: message boxes
    MainServices services;
    // How a start failure ends the running program (exit code); null: the event loop is left.
    std::function<void(int)> endProgram;
    // The program's clock in seconds, for how long a hand-over file has stood still; null: the
    // system's steady clock.
    std::function<std::int64_t()> seconds;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when the program has to end (the reason was shown).
    bool startUp();
    // One tick of the main timer (also what the timer runs).
    void tick();
    // The program's clock in seconds (MainWindowOptions::seconds): how long a file of a folder the
    // program reads has stood still is counted on it.
    std::int64_t seconds() const;
    // The re-display: ended programs, the panel's ID mode, the import, every list and the
    // pop-up menu's changeable items.
    void redisplay();
    // The slot button's action for slot 1..10.
    void slotAction(int slot);
    // Closing runs the shutdown once.
    void shutDown();
    // Refills the result lists from the database.
    void refreshLists();

    const qz::Settings& settings() const { return settings_; }
    // The held settings for the settings forms, which change them after a save; the sends read
    // the same object.
    qz::Settings& settings() { return settings_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    // Where the program's files are (the shipped files are in ShareFolder of it).
    const std::filesystem::path& binFolder() const { return opt_.binFolder; }
    qz::sql::Database& database() { return db_; }
    // The window's message boxes and print dialog (answered by tests).
    Prompter& prompter() { return *prompt_; }
    // The program's current printer (device name; empty: the system's default): a job whose own
    // printer is installed makes it current, one whose printer is missing prints here.
    const std::shared_ptr<std::string>& currentPrinter() const { return currentPrinter_; }
    // The hooks the window was given (read at call time by services that use other services).
    const MainServices& services() const { return opt_.services; }
    bool slotConnected(int slot) const;
    QString slotCaption(int slot) const;
    QString statusText() const;
    // The settings tables loaded at start (empty before the start).
    const qz::SettingsTables& tables() const { return *tables_; }
    // The send's view of them (reference master and conversions).
    const qz::send::SendTables& sendTables() const { return *sendTables_; }
    // The table editors' copy-and-swap: `change` runs on a copy of the tables, which then replaces
    // them whole, and the send's view is taken again. A send already running keeps the view it
    // began with. See main/foundation/TablesAccess.h.
    void updateTables(const std::function<void(qz::SettingsTables&)>& change);
    qz::TablesAccess tablesAccess();
    bool timerActive() const;
    // True once the program was ended at once (a start failure, a refused patient delete).
    bool ended() const { return ended_; }
    // Ends the program at once with `code`: no exit step runs and no end line is written.
    void endAtOnce(int code);
    // One send of a stored result through the window's one-at-a-time send; -1 while another runs.
    int sendResult(const std::string& keyNo, const char* mode) { return sendRecord(keyNo, mode); }
    // The patient IDs typed per rack position, which the result import of rack-mode slots takes.
    qz::db::RackTable& rackTable() { return *rack_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // MainWindow.cpp: widgets, accessors, shutdown.
    void buildUi();
    void log(const std::string& message);
    void logUnsavedStatus(const std::string& keyNo, const std::exception& e);
    // A change of records the database refused: nothing was changed, and the operator is told why.
    void updateFailed(const std::exception& e);
    void fatal(const QString& message, const std::string& logMessage);
    // Shows a start failure (fatal) and ends the program at once; returns false.
    bool fail(const QString& message, const std::string& logMessage);
    int activePage() const;
    std::string slotValue(int slot, const char* key) const;
    // Slot n holds an instrument (not a placeholder): its button works and is checked.
    bool configuredSlot(int n) const;
    std::string user(const char* key) const;
    // MainStartUp.cpp: the start sequence (again after the slot-settings form stored changes).
    bool runStartSequence();
    void loadSettingsTables();
    // What the window derives from the tables: the send's view and the glucose item codes.
    void takeTables();
    void applyIdMode();
    void menuSlotSettings();
    // 全般的な設定: the form, then the window follows the saved settings.
    void menuGeneralSettings();
    // Position by DispPos/DispX/DispY (pixels), else centred; the size and status bar by Open and
    // DispStatus.
    void placeBySettings();
    void sizeBySettings();
    // MainSlots.cpp: slot buttons and their capture programs.
    void autoConnect();
    void setSlotIdle(int slot, int colorScheme = 3);
    void setSlotCaption(int slot, QString caption);
    bool startCapture(int slot, const std::string& patientId, const std::string& entryKey, bool fromButton);
    void onCaptureEnded(int slot, qint64 pid, bool abnormal, const QString& reason);
    void killStrays(const char* logText, const char* indexText);
    // MainTick.cpp: the import step shared by the tick and the re-display.
    void importResults(bool atOnce = false);
    void setRackWindow(int slot, bool show);
    // MainListActions.cpp: the list pages' buttons on the selected records.
    std::vector<std::string> selectedKeys(int page) const;
    std::string selectedPatientOfGrid() const;
    void sendSelected();
    void sendIndividually();
    void updateSelected();
    void deleteSelected();
    void printSelected();
    void openLinkedRecord();
    void healthCheck();
    void compactDatabase();
    int sendRecord(const std::string& keyNo, const char* mode);
    // The detail windows' send of ticked items (no status is stored).
    int sendItems(const std::string& keyNo, const std::vector<std::string>& itemCodes);
    // Runs one send on a fresh environment; -1 while another send is running.
    int guardedSend(const std::function<int(qz::send::SendEnvironment&)>& send);
    qz::send::SendEnvironment sendEnvironment(const qz::send::SendTables& tables);
    // MainMenus.cpp: menu bar, pop-up menu and their commands.
    void buildMenus();
    // The manual-entry command (menu, and the pop-up on a manual-entry result); true when the
    // window stored data.
    bool manualEntryCommand(const std::string& keyNo);
    // True when the window stored data; nothing when no window opened.
    std::optional<bool> openManualEntry(int slot, const std::string& keyNo);
    void popupMenuSet();
    bool popupTarget(std::string& keyNo);
    void setExaminer(int index);
    void setSameDayCount(int index);
    void convertGlucose(int index);
    // MainPatientPanel.cpp: patient panel, slot keys, barcode label, manual.
    void clearPatientPanel();
    void clearPatientNames();
    void patientSearch();
    // Fills the patient panel from the patient table (or from today's order of a reception
    // number); a patient ID without a patient empties the names.
    void lookUpPatient(const QString& typed);
    void functionKeySweep();
    void printBarcode();
    void openManual(const QString& file);

    MainWindowOptions opt_;
    std::unique_ptr<Prompter> ownPrompter_;
    std::shared_ptr<std::string> currentPrinter_ = std::make_shared<std::string>();
    Prompter* prompt_ = nullptr;
    qz::Settings settings_;
    std::unique_ptr<qz::LogWriter> log_;
    std::unique_ptr<InstanceLock> lock_;
    std::filesystem::path parent_, preparedFolder_, dataFolder_;
    qz::sql::Database db_;
    std::unique_ptr<CaptureManager> capture_;
    std::unique_ptr<ResultImporter> importer_;
    std::optional<qz::WaitPointer> importWait_; // the import's hourglass, which importResults takes back
    std::unique_ptr<qz::send::SettingsView> sendSettings_;
    std::unique_ptr<qz::SettingsTables> tables_;
    // Replaced, never changed in place: a send holds the one it began with.
    std::shared_ptr<const qz::send::SendTables> sendTables_;
    std::unique_ptr<qz::send::SendCounters> sendCounters_;
    std::unique_ptr<qz::send::ResendPrompt> resendPrompt_;
    std::unique_ptr<qz::send::HttpLocalPages> linkedPages_;
    std::unique_ptr<OffGuiThreadPages> offGuiPages_;  // linkedPages_, waited off the GUI thread
    std::unique_ptr<qz::send::SoundPlayer> sound_;
    std::unique_ptr<qz::db::RackTable> rack_;
    QTimer* timer_ = nullptr;
    bool started_ = false;
    bool ended_ = false;  // a start failure ended the program
    // Why the capture program of slot endNoticeSlot_ ended abnormally (status bar panel 1).
    QString endNotice_;
    int endNoticeSlot_ = 0;
    bool shutDown_ = false;
    bool inTick_ = false;
    bool sending_ = false;
    std::string dataUpdateFlg_ = "0";
    // The automatic print's failure of the last import, shown after the import's own messages.
    QString printFailure_;
    int linkedTicks_ = 0, reviewTicks_ = 0;
    std::string computerName_, kenshinCd_, kenshinName_;
    std::array<bool, 11> connected_{};

    // Widgets.
    std::array<controls::TobrenXPButton*, 11> slotButtons_{};
    std::array<controls::TobrenXPButton*, 11> rackButtons_{};
    QLineEdit* txtKId_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QLineEdit* txtNameKana_ = nullptr;
    QRadioButton* sexMale_ = nullptr;
    QRadioButton* sexFemale_ = nullptr;
    QCheckBox* chkEar_ = nullptr;
    QCheckBox* chkToroku_ = nullptr;
    QLabel* lblId_ = nullptr;
    QPushButton* btnKenshin_ = nullptr;
    qz::lists::ResultPages* pages_ = nullptr;
    std::array<QPushButton*, 5> btnQzb_{}, btnSend_{}, btnDelete_{}, btnPrint_{};
    std::array<QPushButton*, 4> btnSend2_{};
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    QLabel* panel3_ = nullptr;
    QAction* menuNameCsv_ = nullptr;
    QAction* menuBarcode_ = nullptr;
    bool noConfirm_ = false;
    bool rackShown_ = false;
    std::string kanjaSex_;
    QLabel* lblAnimal_ = nullptr;
    QMenu* popup_ = nullptr;
    std::vector<QAction*> examinerItems_, countItems_, gluItems_;
    QMenu* countMenu_ = nullptr;
    QMenu* gluMenu_ = nullptr;
    std::vector<std::pair<std::string, std::string>> examiners_, gluCategories_;
    std::vector<std::string> gluCodes_;
};

} // namespace qz::mainwindow
