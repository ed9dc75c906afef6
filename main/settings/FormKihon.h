#pragma once
// The instrument-slot window "機器設定": ten slot buttons, the instrument list, and the detail
// controls of the shown slot on four tabs. Every control shows or edits one cell of the window's
// KikiSlotTable; only "更新" writes the table back to the settings file.
#include "main/settings/KikiSlotTable.h"
#include "main/settings/SettingsForm.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>


namespace qz::sql { class Database; }

namespace qz::settings {

// What the window needs from the program besides the settings form's frame. The choosers are the
// screen's dialogs unless set (tests answer them); each returns "" when the operator cancelled.
struct KihonContext {
    qz::sql::Database* db = nullptr;     // the instrument master
    std::filesystem::path manualFolder;  // holds the instruments' manuals "<code>.pdf"
    std::filesystem::path soundFolder;   // where the sound chooser starts
    std::vector<std::string> serialPorts;   // devices the port box offers
    // Whether a serial device is there; unset: the file system is asked.
    std::function<bool(const std::string& device)> portExists;
    std::function<std::string(const std::string& title, const std::string& start)> pickSound;
    std::function<std::string()> pickPrinter;
    std::function<void(const std::filesystem::path&)> openFile;
    // The item-table editor of an instrument code; unset: the button does nothing.
    std::function<void(const std::string& code)> itemTable;
};

class FormKihon : public SettingsForm {
    Q_OBJECT
public:
    FormKihon(qz::Settings& settings, KihonContext ctx, FormEnv env = {}, QWidget* parent = nullptr);
    ~FormKihon() override;

    KikiSlotTable& table() { return table_; }
    // True once "更新" stored the slots (the main window then runs its start-up again).
    bool saved() const { return saved_; }

    // The actions behind the window's buttons and list (also driven by tests).
    void showSlot(int n);
    // Slot `n` shown, the tab holding the control of column `col` made active and that control
    // focused (its text selected): where a failed check sends the operator.
    void showField(int n, int col);
    void addInstrument(const std::string& code);
    void resetSlot(int n);
    void clearAll();
    void save();
    void openManual();
    // Colour scheme of slot button n: 0 free, 1 in use, 2 its code repeats in another slot.
    int scheme(int n) const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Ui;
    struct Builder;
    void build();
    void refreshButton(int n, int scheme);
    // Colours every slot button; a pair of slots with one code gets scheme 2. True for such a pair.
    bool markDuplicates();
    void tellDuplicates();
    bool mayClose();
    void edit(int col, const std::string& value);
    // Fills the choice lists for slot `n` and chooses its entries.
    void showLists(int n);

    KihonContext ctx_;
    std::unique_ptr<Ui> ui_;
    KikiSlotTable table_;
    bool saved_ = false;
    bool closing_ = false;
};

} // namespace qz::settings
