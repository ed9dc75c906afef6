// The detail headers come before any Qt header: their members named "slots" meet Qt's macro.
#include "main/detail/FormDataEdit.h"
#include "main/detail/RecordLayout.h"
#include "main/healthcheck/FormParts.h"
#include "main/healthcheck/EnterWalkDriver.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/OptionArrows.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

namespace qz::healthcheck {

// Builds the shared outer parts of the health-check windows and reaches their widgets afterwards
// through object names. A form first takes its frame and layout, then fills it with named panels,
// buttons, lists and option groups. Later reads and writes look a box up by its name, so that name
// is the link between building and use. Option groups are instead found in their own map, which
// add fills and the other lookups read. A missing box or group is tolerated: reads give an empty
// or zero result and writes do nothing.
QVBoxLayout* FormFrame(QDialog& form, const char* title, int widthTwips, int heightTwips, QAction*& exit)
{
    form.setWindowTitle(QString::fromUtf8(title));
    // This replaces the whole flag set, so the close box exists only because it is listed here. Qt
    // hides a visible window when its flags change, so the frame is built before the form is
    // shown.
    form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                        Qt::WindowTitleHint);
    qz::UseFormFont(form);
    // At 15 twips to a pixel, 9000 twips become 600 pixels; the integer division drops any
    // remainder.
    form.setFixedSize(widthTwips / 15, heightTwips / 15);
    auto* outer = new QVBoxLayout(&form);
    outer->setContentsMargins(8, 4, 8, 8);
    auto* menuBar = new QMenuBar(&form);
    QMenu* file = menuBar->addMenu(QString::fromUtf8("ファイル(&F)"));
    exit = file->addAction(QString::fromUtf8("終了(&X)"));
    exit->setObjectName(QStringLiteral("menuFileExit"));
    // reject is virtual, so a form that overrides it also handles this menu entry in its override.
    QObject::connect(exit, &QAction::triggered, &form, &QDialog::reject);
    outer->setMenuBar(menuBar);
    qz::detail::twips::KeepOpenOnEscape(&form);
    return outer;
}

controls::XPContainer* FormPanel(QWidget* parent, const char* caption, const char* name)
{
    controls::XPContainer* panel = qz::detail::twips::Panel(parent, caption, QRect());
    panel->setObjectName(QString::fromUtf8(name));
    return panel;
}

QmButtonXPSilver* SilverButton(QWidget* parent, const char* caption, const char* name)
{
    auto* b = new QmButtonXPSilver(parent);
    b->setCaption(QString::fromUtf8(caption));
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

SComboBox* ChoiceList(QWidget* parent, std::string_view name)
{
    auto* list = new SComboBox(parent);
    list->setObjectName(Q(name));
    list->setStyle(1);
    list->setAppearanceCombo(12);
    list->setBackColor(0x00F5F9FA);
    return list;
}

QWidget* OptionGroups::add(QWidget* parent, const std::string& name, std::initializer_list<const char*> captions)
{
    std::vector<std::string_view> list(captions.begin(), captions.end());
    return add(parent, name, list);
}

QWidget* OptionGroups::add(QWidget* parent, const std::string& name, std::span<const std::string_view> captions,
                           int perLine)
{
    auto* row = new QWidget(parent);
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row owns the group while groups_ keeps a plain pointer, so lookups are valid only as
    // long as the row lives.
    auto* g = new QButtonGroup(row);
    g->setObjectName(Q(name));
    // Numbering starts at 1 because chosen reports 0 for no choice.
    int id = 1;
    std::vector<QAbstractButton*> options;
    for (const std::string_view caption : captions) {
        auto* b = new QRadioButton(Q(caption), row);
        b->setObjectName(Q(name + std::to_string(id)));
        g->addButton(b, id);
        options.push_back(b);
        const int at = id - 1;
        layout->addWidget(b, perLine > 0 ? at / perLine : 0, perLine > 0 ? at % perLine : at);
        ++id;
    }
    qz::SelectOptionsByArrows(options);
    // The empty column after the last button takes the spare width, which keeps the buttons
    // together at the left.
    layout->setColumnStretch(perLine > 0 ? perLine : static_cast<int>(captions.size()), 1);
    groups_[name] = g;
    return row;
}

QButtonGroup* OptionGroups::group(std::string_view name) const
{
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

int OptionGroups::chosen(std::string_view name) const
{
    QButtonGroup* g = group(name);
    // checkedId gives -1 when no button is checked; an unknown group name ends in the same 0.
    const int id = g ? g->checkedId() : -1;
    return id > 0 ? id : 0;
}

void OptionGroups::choose(std::string_view name, int n) const
{
    QButtonGroup* g = group(name);
    if (!g) return;
    // An exclusive group cannot be emptied; it is opened for the change.
    g->setExclusive(false);
    // Ids start at 1, so n = 0 matches no button and clears them all. setChecked emits toggled but
    // not clicked, so handlers bound to clicks do not run.
    for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == n);
    g->setExclusive(true);
}

QLineEdit* BoxNamed(const QWidget& form, std::string_view name) { return form.findChild<QLineEdit*>(Q(name)); }

std::string TextOf(const QWidget& form, std::string_view name)
{
    QLineEdit* b = BoxNamed(form, name);
    return b ? S(b->text()) : std::string();
}

void SetText(const QWidget& form, std::string_view name, std::string_view value)
{
    if (QLineEdit* b = BoxNamed(form, name)) ShowWhole(*b, Q(value));
}

void FocusSelect(const QWidget& form, std::string_view name)
{
    // An empty name could otherwise match an unnamed child and send the focus there.
    if (name.empty()) return;
    auto* w = form.findChild<QWidget*>(Q(name));
    if (!w) return;
    // The page comes to the front first, because a widget on a hidden page cannot take the
    // keyboard focus.
    ShowPageOf(w);
    if (auto* b = qobject_cast<QLineEdit*>(w)) b->selectAll();
    w->setFocus();
}

qz::detail::Prompter* FormPrompter(QWidget& form, qz::detail::Prompter* given,
                                   std::unique_ptr<qz::detail::Prompter>& own)
{
    if (given) return given;
    // The caller must keep own alive as long as it uses the returned pointer; another call without
    // a given prompter destroys the previous one.
    own = std::make_unique<qz::detail::DialogPrompter>(&form);
    return own.get();
}

std::array<std::string, 15> PatientOf(qz::sql::Database& db, std::string_view id)
{
    try {
        return qz::db::KanjyaGetAll(db, id);
    } catch (const std::exception&) {
        // Callers get 15 empty strings and cannot tell a failed read from an unknown patient.
        return {};
    }
}

void PlaceForm(QWidget& form, const Settings& settings)
{
    qz::detail::PlaceWindow(&form, qz::detail::ReadWindowPlace(settings));
}

} // namespace qz::healthcheck
