#pragma once
// The manual-entry windows: FormEntry (day's count and pull-down items) and FormEntry2 (neither),
// one window class on EntryModel with the kind as parameter. Rows 1-40 fill the left column and
// 41-80 the right one of a scrolled pane (places in twips).
#include "main/detail/DetailUi.h"
#include "main/detail/WindowPlace.h"
#include "main/entry/EntryModel.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace qz {
class QmButtonXPSilver;
class SComboBox;
}
namespace qz::controls {
class BevelExt;
class XPContainer;
}

namespace qz::entry {

struct EntryWindowOptions {
    std::string msgTitle = "QZ_Varnet";
    std::string caption = "手入力";
    bool qzBaseNew = false;          // User/QZBaseNew "1": the newer patient page
    qz::detail::WindowPlace place;   // User/DispPos, DispX, DispY
    // The window's slot sends at once (its OutSend is "0"); asked at each store.
    std::function<bool()> autoSend;
    // Told after each store or send (the lists of a modeless window's main window follow).
    std::function<void()> changed;
    // Opens a page of the linked product's local web server.
    qz::detail::PageOpenFn page;
};

class FormEntry : public QDialog {
    Q_OBJECT
public:
    // `prompter` null: message boxes on the screen.
    FormEntry(EntryModel::Context ctx, const qz::SettingsTable& entryData, EntryKind kind,
              EntryWindowOptions options, qz::detail::Prompter* prompter = nullptr, QWidget* parent = nullptr);
    ~FormEntry() override;

    // Opens on the stored set `keyNo` (handed over by the main window).
    void showStored(const std::string& keyNo);
    EntryModel& model() { return *model_; }
    // True once the window stored or sent data.
    bool dataEdited() const { return edited_; }

    // The operator's actions (buttons and keys run these).
    void checkPatient();
    void lookUp();
    void update();
    void send();
    void openPatientPage();
    void enterInRow(int row);   // row 0..79

    QLineEdit* TxtID = nullptr;
    QLabel* LblName = nullptr;
    QDateEdit* DTPicker1 = nullptr;
    QLineEdit* TxtTime = nullptr;
    SComboBox* ComboKai = nullptr;   // first window only
    QLabel* LblKey = nullptr;
    std::array<QLineEdit*, kEntryRows> TxtKensacd{}, TxtKensaName{}, TxtData{};
    std::array<SComboBox*, kEntryRows> SComboData{};   // first window only
    QmButtonXPSilver* BtnUpdate = nullptr;
    QmButtonXPSilver* BtnSend = nullptr;
    QmButtonXPSilver* BtnQZB = nullptr;
    QScrollArea* Picture1 = nullptr;
    // The face the fields lie on, and the bevel around the patient fields and buttons.
    controls::XPContainer* XPContainer5 = nullptr;
    controls::BevelExt* BevelExt2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildRows();
    void pull();
    void push();
    void tell(const EntryMessage& m);
    void focusRow(int row);
    std::string nowHms() const;

    std::unique_ptr<EntryModel> model_;
    EntryWindowOptions opt_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompt_ = nullptr;
    bool edited_ = false;
    bool checking_ = false;
    // Whether the window was active yet, and whether another window of the program (not a
    // message box) took the activation when this one last lost it.
    bool shownActive_ = false;
    bool leftForWindow_ = false;
};

} // namespace qz::entry
