#pragma once
// Layout helpers of the record windows, whose places are given in twips (15 to a pixel), and the
// controls the three record windows share (patient fields, report lists with tick boxes, the
// glucose popup).
#include "main/controls/QmButtonXPSilver.h"
#include "main/detail/DetailWindowModel.h"

#include <QRect>
#include <cstdint>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::controls { class XPContainer; }

namespace qz::detail {

namespace twips {
// Face colours of the record windows' buttons (OLE colours).
inline constexpr std::uint32_t kLightGreen = QmButtonXPSilver::LightGreen;
inline constexpr std::uint32_t kLightOrange = QmButtonXPSilver::LightOrange;
inline constexpr std::uint32_t kLightYellow = 0x00C0FFFF;  // RGB(255, 255, 192)
QRect Rect(int left, int top, int width, int height);
template <typename W>
W* Place(QWidget* parent, QRect r)
{
    auto* w = new W(parent);
    w->setGeometry(r);
    return w;
}
QLabel* Caption(QWidget* parent, const char* text, QRect r);
// A silver push button, in the face colour given as an OLE colour or in its own silver.
QmButtonXPSilver* Button(QWidget* parent, const char* text, QRect r, std::optional<std::uint32_t> backColor = {});
// A captioned container of the record windows: theme 10 in the grey look most windows store, or
// with the theme's own body colours.
controls::XPContainer* Panel(QWidget* parent, const char* caption, QRect r, bool themeBody = false);
// A blue push button with the face and text colours given as OLE colours (light grey, black by
// default).
QPushButton* BlueButton(QWidget* parent, const char* text, QRect r, std::uint32_t backColor = 0x00E6EBEC,
                        std::uint32_t foreColor = 0);
// The patient-search button of the record windows: light grey, bold, dark grey text; the Tab key
// reaches it right after `after` (the patient ID box).
QPushButton* SearchButton(QWidget* parent, QRect r, QWidget* after);
// The record windows' paging buttons: light yellow.
QPushButton* PagingButton(QWidget* parent, const char* text, QRect r);
// Sets the two sex options (0 none, 1 男, 2 女), which may both be off.
void SetSex(QRadioButton* male, QRadioButton* female, int sex);
// Runs `onEnter` when Enter is pressed in `box`; the key still reaches the box.
void OnEnter(QWidget* box, std::function<void()> onEnter);
// Runs `onKey` for every key typed in `box` that gives a character (Enter, Esc and Backspace
// included, not Tab, the arrows or Shift); the key still reaches the box.
void OnKeyTyped(QWidget* box, std::function<void()> onKey);
// Space ticks or unticks the check box of the list's current row, wherever in the row the operator
// clicked or the arrow keys left the focus (the box stands in the first column).
void TickBySpace(QTreeWidget* list);
// Escape is no way out of `window` (a dialog closes on Esc by default): it closes by its menu or
// its close box only, so a stray key press does not drop what was typed into it.
void KeepOpenOnEscape(QDialog* window);
// A pane that scrolls a window's boxes moves by its scroll bar and the wheel only: it is no stop
// of Tab (it shows no focus), and the arrow and page keys a box leaves unused do not scroll every
// box out of sight.
void ScrolledByItsBarOnly(QAbstractScrollArea* pane);
// The frame of a record window: caption, fixed border, white face and its "ファイル(&F)" menu,
// whose height is returned in `menuHeight`. Escape does not close the window.
QMenu* Frame(QDialog* window, const char* title, int& menuHeight);
// The "ファイル(&F)" menu of the windows that edit records: update, delete, a separator and exit.
void EditFileMenu(QMenu* file, QDialog* window, std::function<void()> update, std::function<void()> remove);
// The patient fields of the views at their places in the patient box.
struct PatientFields {
    QLineEdit* id = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* kana = nullptr;
    QRadioButton* male = nullptr;
    QRadioButton* female = nullptr;
    QLabel* animal = nullptr;
};
// Places of the sex options, their bevel and the animal label differ between the windows.
struct PatientPlaces {
    QRect bevel = Rect(1200, 1680, 1815, 495);
    QRect female = Rect(2160, 1800, 495, 255);
    QRect animal = Rect(3120, 1750, 1215, 330);
};
PatientFields AddPatientFields(QWidget* box, const PatientPlaces& places = {});
void ShowPatient(const PatientFields& f, const PatientBox& p);
// The glucose popup over the row of `list` at `pos` (which becomes the selected row, null when
// there is none): entry 1.. a category, 12 the undo, 0 nothing chosen.
int GlucoseMenu(QWidget* parent, QTreeWidget* list, const QPoint& pos, const std::vector<Examiner>& categories,
                QTreeWidgetItem*& row);
// A report list with a tick box in front of each row, sorted by a header click; columns are
// (header, width in twips).
QTreeWidget* TickList(QWidget* parent, QRect r, const std::vector<std::pair<const char*, int>>& columns);
// The rows of a list in the order shown.
std::vector<QTreeWidgetItem*> Rows(const QTreeWidget* list);
} // namespace twips

} // namespace qz::detail
