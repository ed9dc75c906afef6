#pragma once
// The one master-file editor window: the fields of a MasterFile in a row or three, the update
// button, the message line, the delete button and the list with "No." first; for the reference
// ranges also the instrument list and the initial-data read, for the glucose items the read-only
// list of categories. Controls carry the names of their fields (findChild in tests). Every stored
// row reaches the program's table at once; closing after a change saves and hands in the table
// read back from the file; a failed save shows the reason and asks whether to close without
// saving (the program's table then goes back to what it was when the window opened).
#include "main/masters/MasterEditor.h"
#include "main/masters/MasterForms.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qz { class QmButtonXPSilver; class SComboBox; }

namespace qz::masters {

class MasterFileForm : public QDialog {
    Q_OBJECT
public:
    MasterFileForm(const MasterFile& file, SettingsTable start, MasterContext ctx, QWidget* parent = nullptr);
    ~MasterFileForm() override;

    MasterEditor& editor() { return editor_; }
    QTreeWidget* list() const { return list_; }
    QLabel* message() const { return message_; }

    // The actions of the window's controls, also for tests.
    void loadSelected();                 // double-click
    void updateRow();                    // update button
    void deleteSelected();               // delete button
    void readInitialData();              // initial-data button
    // Selects the list items of these rows (and no other).
    void selectRows(const std::vector<int>& rows);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void build();
    void fillList();
    void clearFields();
    void setValues(const Values& values);
    Values values() const;
    // The field takes the focus, its text selected unless `select` is false.
    void focusField(int field, bool select = true);
    void tell(const std::string& text, int icon);
    // Saves when changed; false when the save failed and the user keeps the window open.
    bool finish();
    bool ask(const std::string& text);
    // Hands the rows in as the program's table of this file (when the editor has one).
    void publish(const SettingsTable& rows);
    std::string title() const;

    MasterContext ctx_;
    MasterEditor editor_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    qz::detail::Prompter* prompter_ = nullptr;
    std::vector<QWidget*> fields_;
    QTreeWidget* list_ = nullptr;
    QTreeWidget* categories_ = nullptr;
    QLabel* message_ = nullptr;
    QmButtonXPSilver* update_ = nullptr;
    SComboBox* kiki_ = nullptr;
    std::vector<std::string> kikiCodes_, kikiNames_;
    bool finished_ = false;
    // The program's table as the window found it.
    std::optional<SettingsTable> opened_;
};

} // namespace qz::masters
