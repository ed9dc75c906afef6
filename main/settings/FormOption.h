#pragma once
// The general settings window (全般的な設定): six tabs of boxes over OptionSettings, the update
// button on the settings-form frame, and the helper buttons: the separately-sent item list opened
// in the desktop's editor, folder and printer choosers, the two item editors and the bulk patient
// export.
#include "main/settings/OptionSettings.h"
#include "main/settings/SettingsForm.h"

#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace qz { class ucXTab; }
namespace qz::sql { class Database; }

namespace qz::settings {

struct FormOptionEnv {
    FormEnv form;
    // Opens a file in the desktop's application for it; false when it could not (empty: the
    // desktop services).
    std::function<bool(const std::string& path)> openFile;
    // The printer dialog: false when cancelled, else `printer` names the chosen queue (empty: the
    // system's print dialog).
    std::function<bool(QWidget* parent, std::string& printer)> choosePrinter;
    // The manual-entry and glucose item editors, modal (empty: not part of this build).
    std::function<void()> entryEditor, gluEditor;
    // The patient table the bulk export reads (null: the export is not offered).
    qz::sql::Database* db = nullptr;
    LinkedProductPlace linked;
};

class FormOption : public SettingsForm {
    Q_OBJECT
public:
    FormOption(qz::Settings& settings, FormOptionEnv env, QWidget* parent = nullptr);
    ~FormOption() override;

    // The update button; true when saved (the window is then closed).
    bool update();
    // The helper buttons.
    void openSendOther();
    void choosePrinter(Opt printer);
    void openEntryEditor();
    void openGluEditor();
    void exportPatients();

    qz::ucXTab* tabs() const { return tabs_; }
    // The box of a key (null for none).
    QWidget* box(Opt opt) const { return boxes_[static_cast<std::size_t>(opt)]; }
    // The model as the boxes now show it.
    OptionSettings shown() const;

private:
    void build();
    void display(const OptionSettings& model);
    void openEditor(const std::function<void()>& editor);
    QButtonGroup* group(Opt opt) const;

    FormOptionEnv env_;
    OptionSettings model_;
    qz::ucXTab* tabs_ = nullptr;
    std::array<QWidget*, static_cast<std::size_t>(Opt::Count)> boxes_{};
    std::array<QButtonGroup*, static_cast<std::size_t>(Opt::Count)> groups_{};
};

} // namespace qz::settings
