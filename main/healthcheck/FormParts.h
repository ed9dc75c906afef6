#pragma once
// Pieces the health-check windows share: the frame (caption, fixed size, form font, the
// "ファイル(&F)" menu with "終了(&X)"), the owner-drawn panels, buttons and choice lists they are
// built from, option groups that may have no chosen button, boxes found by object name, focus with
// the whole text selected, message boxes and the placement from the User settings.
#include <QString>

#include "main/detail/DetailUi.h"
#include "main/foundation/TypingLimit.h"

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class QAction;
class QButtonGroup;
class QDialog;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace qz { class Settings; class SComboBox; class QmButtonXPSilver; }
namespace qz::controls { class XPContainer; }
namespace qz::sql { class Database; }

namespace qz::healthcheck {

// The program's name: some boxes carry it where the program's title is another ("J-DOME").
inline constexpr const char* kProgramName = "QZ_Varnet";
// The question before a window drops entries that changed since it opened.
inline constexpr const char* kChangedCloseText = "変更がありますが画面を閉じてもよろしいですか。";

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toStdString(); }

// Caption, fixed size in twips, form font; returns the window's layout with the menu bar set and
// the exit action (which closes without storing) in `exit`. Esc does not close the window: its
// ways out are the store, "終了" and the close box (an Esc left over from the input method would
// otherwise drop everything typed).
QVBoxLayout* FormFrame(QDialog& form, const char* title, int widthTwips, int heightTwips, QAction*& exit);

// A captioned panel ("入力情報") named `name`, placed by the layout it is added to.
controls::XPContainer* FormPanel(QWidget* parent, const char* caption, const char* name);
// A silver push button named `name`.
QmButtonXPSilver* SilverButton(QWidget* parent, const char* caption, const char* name);
// A choice list named `name`: pick-only, circle-button face. Entries count from 1.
SComboBox* ChoiceList(QWidget* parent, std::string_view name);

// Option groups of a form by name; button n of group "OpSex" is named "OpSex<n>".
class OptionGroups {
public:
    // A row of radio buttons captioned `captions`, numbered from 1, under `parent`.
    QWidget* add(QWidget* parent, const std::string& name, std::initializer_list<const char*> captions);
    // The same from a list of captions, `perLine` buttons to a line (0: one line).
    QWidget* add(QWidget* parent, const std::string& name, std::span<const std::string_view> captions, int perLine = 0);
    // Chosen button (1-based), 0 when none.
    int chosen(std::string_view name) const;
    // Chooses button n; 0 (or any other number) leaves every button unchosen.
    void choose(std::string_view name, int n) const;
    QButtonGroup* group(std::string_view name) const;

private:
    std::map<std::string, QButtonGroup*, std::less<>> groups_;
};

// The line edit named `name` under `form` (null when none) and its text.
QLineEdit* BoxNamed(const QWidget& form, std::string_view name);
std::string TextOf(const QWidget& form, std::string_view name);
void SetText(const QWidget& form, std::string_view name, std::string_view value);
// Shows the tab page holding the widget, selects a box's whole text and gives it the focus.
void FocusSelect(const QWidget& form, std::string_view name);

// The message boxes a form uses: `given`, or boxes on the screen over the form (kept in `own`).
qz::detail::Prompter* FormPrompter(QWidget& form, qz::detail::Prompter* given,
                                   std::unique_ptr<qz::detail::Prompter>& own);

// SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03..08, KOMOKU10..14 of a patient (all empty when the
// patient or the read is missing: the form then shows an empty patient).
std::array<std::string, 15> PatientOf(qz::sql::Database& db, std::string_view id);

// At DispX/DispY (pixels) when DispPos is "1", else centred on the screen.
void PlaceForm(QWidget& form, const Settings& settings);

} // namespace qz::healthcheck
