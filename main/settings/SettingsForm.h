#pragma once
// The frame every settings form is built on. How a form uses it:
//   1. Derive from SettingsForm; the constructor takes the held settings, the caption, the outer
//      size in twips and the FormEnv (message boxes and folder picker; tests pass fakes). The frame
//      sets the fixed size, the form font and the "ファイル(&F)" > "終了(&X)" menu (closes, writes
//      nothing) and places the window (DispPos/DispX/DispY of User, else centred).
//   2. Build the boxes in body() with the twips helpers. Give every box that a check can name an
//      objectName (the key it edits): a failed check names it and the frame selects its text and
//      gives it the focus. addFolderButton() puts a "参照" button beside a folder box: it opens the
//      folder picker with the form's title at the box's folder (home when empty) and a chosen
//      folder replaces the box's text.
//   3. The update button calls save(checks, entries): the checks in order, then the question
//      ("設定データを更新します" unless the form gives its own), then every key of the form in one
//      write of the settings file; the held settings then hold what the file holds, the completion
//      "更新完了しました。" is shown and the window closes. A failed write shows its error and the
//      window stays open; file and held settings are unchanged.
//   4. Choice lists: fillChoices() fills a list from a ChoiceList and chooses the entry of the stored
//      value; choiceValue() gives the value to store (the stored one while no entry is chosen).
//   5. The look the settings windows share: silverButton() for their push buttons (the "参照"
//      buttons of addFolderButton() among them), labelFrame() for their captioned groups; the
//      panel around the groups is twips::Panel.
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/labelframe/WpXPLab.h"
#include "main/detail/DetailUi.h"
#include "main/settings/SettingsSave.h"

#include <QDialog>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qz { class Settings; }

namespace qz::settings {

// Asks for a folder: (parent, title, start folder) → the chosen folder, "" when cancelled.
using FolderPicker = std::function<std::string(QWidget* parent, const std::string& title, const std::string& start)>;

// The system's folder dialog with the caller's title ("フォルダの選択..." when empty), opened at
// `start` (the home folder when empty).
std::string PickFolder(QWidget* parent, const std::string& title, const std::string& start);

// Makes the tab page holding `control` the active page of its tab control (of each one it lies in),
// so a field a message names can be seen and corrected.
void ShowPageOf(QWidget* control);

// What a settings form shows through: message boxes and the folder picker.
struct FormEnv {
    qz::detail::Prompter* prompter = nullptr;   // null: message boxes on the screen
    FolderPicker pickFolder;                     // empty: PickFolder
};

class SettingsForm : public QDialog {
    Q_OBJECT
public:
    // The area inside the menu bar where the form's controls go.
    QWidget* body() const { return body_; }
    qz::Settings& settings() const { return settings_; }
    // The values of the settings file as it is now, for the boxes to show: the held settings may
    // lack keys start-up never reads, or hold a value that start-up put in their place. A file
    // that is missing, cannot be read or is no settings text gives no values: the window then does
    // not open (exec) and saves nothing, so empty boxes never go over the site's settings.
    qz::Settings fileSettings();
    // Why the settings file could not be read when the boxes were filled; "" when it was read.
    const std::string& fileProblem() const { return fileProblem_; }
    // Shows why the settings file cannot be shown instead of the window when it could not be read.
    int exec() override;

    // The messages' title: the program's unless the form sets its own.
    void setMessageTitle(std::string title) { msgTitle_ = std::move(title); }
    // The question before the write.
    void setQuestion(std::string question) { question_ = std::move(question); }
    // Asked once the checks passed, before the question: settings that may be meant (a device
    // plugged in later, a folder made later) but that the operator should know of. False ends the
    // save with nothing written; it has then shown the field concerned.
    void setWarnings(std::function<bool()> warnings) { warnings_ = std::move(warnings); }

    // Back colours (OLE) of the settings windows' silver buttons.
    static constexpr std::uint32_t kFolderButtonColor = 0x00C0DFFF;   // light peach, "参照"
    static constexpr std::uint32_t kUpdateButtonColor = 0x0080C0FF;   // light orange, "更　新"

    // A silver push button at `r` in `parent` with the buttons' Mincho caption.
    static QmButtonXPSilver* silverButton(QWidget* parent, const char* caption, QRect r, std::uint32_t backColor);
    // A captioned group frame at `r` in `parent`: bold Gothic blue caption on a near-white face.
    static controls::WpXPLab* labelFrame(QWidget* parent, const std::string& caption, QRect r);
    // A "参照" button at `r` (twips) in `parent` that fills `box` with a chosen folder.
    QmButtonXPSilver* addFolderButton(QWidget* parent, QRect r, QLineEdit* box, std::string title);
    // Runs the save; true when written (the window is then closed). `written` runs after a
    // successful write, before the completion message (a form that holds some values otherwise).
    bool save(const std::vector<FormCheck>& checks, const std::function<std::vector<NtIni::Entry>()>& entries,
              const std::function<void()>& written = {});

    static void fillChoices(SComboBox* list, const ChoiceList& choices, std::string_view stored);
    static std::string choiceValue(const SComboBox* list, const ChoiceList& choices, std::string_view stored);

    // The box named `field` (null when none): a failed check's box.
    QWidget* field(const std::string& name) const;
    // Brings the box named `name` into view (its tab page), selects its text and focuses it.
    void showBox(const std::string& name);

protected:
    SettingsForm(qz::Settings& settings, const char* caption, int widthTwips, int heightTwips, FormEnv env,
                 QWidget* parent = nullptr);
    ~SettingsForm() override;
    // Puts the window where the settings say; the constructor calls it, forms that resize call again.
    void place();
    // The form's message boxes and their title, for the form's own buttons.
    qz::detail::Prompter& prompter() const { return *env_.prompter; }
    const std::string& messageTitle() const { return msgTitle_; }

private:
    void ShowFileProblem() const;

    qz::Settings& settings_;
    FormEnv env_;
    std::unique_ptr<qz::detail::Prompter> ownPrompter_;
    QWidget* body_ = nullptr;
    std::string msgTitle_;
    std::string question_ = "設定データを更新します";
    std::function<bool()> warnings_;
    std::string fileProblem_;
};

} // namespace qz::settings
