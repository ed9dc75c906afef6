#include "main/detail/RecordLayout.h"
#include "main/foundation/OptionArrows.h"
#include "main/foundation/TypingLimit.h"

#include "main/controls/bevel/BevelExt.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/QmButtonXPBlue.h"
#include "main/controls/QmButtonXPSilver.h"

#include <algorithm>

#include <QDialog>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace qz::detail {
namespace {

class EnterFilter : public QObject {
public:
    // `typed`: every key that types a character (Enter, Esc and Backspace included; Tab moves the
    // focus and types nothing), else Enter only.
    EnterFilter(QObject* parent, std::function<void()> onEnter, bool typed = false)
        : QObject(parent), onEnter_(std::move(onEnter)), typed_(typed) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
            if (typed_ ? !k->text().isEmpty() && !tab : k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                onEnter_();
        }
        return false;
    }
private:
    std::function<void()> onEnter_;
    bool typed_;
};

// Swallows Esc on its way to the window (after every control had its turn at it).
class EscapeKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
    }
};

// The navigation keys a box leaves to its parent: a scrolling pane would move every box away.
class PaneKeyStop : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
            return true;
        default:
            return false;
        }
    }
};

class SpaceTicker : public QObject {
public:
    explicit SpaceTicker(QTreeWidget* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Space || k->modifiers() != Qt::NoModifier) return false;
        QTreeWidgetItem* row = list_->currentItem();
        if (!row || !(row->flags() & Qt::ItemIsUserCheckable) || !(row->flags() & Qt::ItemIsEnabled)) return false;
        row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
private:
    QTreeWidget* list_;
};

} // namespace

namespace twips {

QRect Rect(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

QLabel* Caption(QWidget* parent, const char* text, QRect r)
{
    auto* l = Place<QLabel>(parent, r);
    l->setText(QString::fromUtf8(text));
    return l;
}

QmButtonXPSilver* Button(QWidget* parent, const char* text, QRect r, std::optional<std::uint32_t> backColor)
{
    auto* b = Place<QmButtonXPSilver>(parent, r);
    b->setText(QString::fromUtf8(text));
    if (backColor) b->SetBackColor(*backColor);
    return b;
}

controls::XPContainer* Panel(QWidget* parent, const char* caption, QRect r, bool themeBody)
{
    auto* panel = controls::GreyPanel(QString::fromUtf8(caption), parent);
    if (themeBody) {
        controls::ContainerColors colors = panel->Colors();
        colors.backLight = 0x00F8F7F7;
        colors.backDark = 0x00F1EFEE;
        panel->SetColors(colors);
    }
    panel->setGeometry(r);
    return panel;
}

QPushButton* BlueButton(QWidget* parent, const char* text, QRect r, std::uint32_t backColor, std::uint32_t foreColor)
{
    auto* b = Place<QmButtonXPBlue>(parent, r);
    b->setText(QString::fromUtf8(text));
    b->SetBackColor(backColor);
    b->SetForeColor(foreColor);
    return b;
}

QPushButton* SearchButton(QWidget* parent, QRect r, QWidget* after)
{
    QPushButton* b = BlueButton(parent, "患者検索", r, 0x00E6EBEC, 0x00404040);
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    // The Tab key reaches it beside the box it searches by, before the name and the sex.
    if (after) QWidget::setTabOrder(after, b);
    return b;
}

QPushButton* PagingButton(QWidget* parent, const char* text, QRect r)
{
    return BlueButton(parent, text, r, kLightYellow);
}

void SetSex(QRadioButton* male, QRadioButton* female, int sex)
{
    // Option buttons in one group cannot all be unset while exclusive.
    male->setAutoExclusive(false);
    female->setAutoExclusive(false);
    male->setChecked(sex == 1);
    female->setChecked(sex == 2);
    male->setAutoExclusive(true);
    female->setAutoExclusive(true);
}

void OnEnter(QWidget* box, std::function<void()> onEnter) { box->installEventFilter(new EnterFilter(box, std::move(onEnter))); }

void OnKeyTyped(QWidget* box, std::function<void()> onKey)
{
    box->installEventFilter(new EnterFilter(box, std::move(onKey), true));
}

void KeepOpenOnEscape(QDialog* window) { window->installEventFilter(new EscapeKeeper(window)); }

void ScrolledByItsBarOnly(QAbstractScrollArea* pane)
{
    pane->setFocusPolicy(Qt::NoFocus);
    pane->installEventFilter(new PaneKeyStop(pane));
}

void TickBySpace(QTreeWidget* list) { list->installEventFilter(new SpaceTicker(list)); }

QMenu* Frame(QDialog* window, const char* title, int& menuHeight)
{
    window->setWindowTitle(QString::fromUtf8(title));
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                           Qt::WindowTitleHint);
    window->setStyleSheet("QDialog { background: white; }");
    KeepOpenOnEscape(window);
    auto* menuBar = new QMenuBar(window);
    QMenu* file = menuBar->addMenu(QString::fromUtf8("ファイル(&F)"));
    menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, 11895 / 15, menuHeight);
    return file;
}

void EditFileMenu(QMenu* file, QDialog* window, std::function<void()> update, std::function<void()> remove)
{
    QObject::connect(file->addAction(QString::fromUtf8("更新(&U)")), &QAction::triggered, window, std::move(update));
    QObject::connect(file->addAction(QString::fromUtf8("削除(&D)")), &QAction::triggered, window, std::move(remove));
    file->addSeparator();
    QObject::connect(file->addAction(QString::fromUtf8("終了(&X)")), &QAction::triggered, window, &QDialog::reject);
}

PatientFields AddPatientFields(QWidget* box, const PatientPlaces& places)
{
    PatientFields f;
    Caption(box, "患者ID", Rect(240, 680, 855, 255));
    f.id = Place<QLineEdit>(box, Rect(1200, 600, 1995, 330));
    qz::LimitTyping(f.id, 13);
    Caption(box, "氏　名", Rect(240, 1050, 855, 255));
    f.name = Place<QLineEdit>(box, Rect(1200, 960, 3675, 330));
    Caption(box, "氏名カナ", Rect(240, 1400, 855, 255));
    f.kana = Place<QLineEdit>(box, Rect(1200, 1320, 3675, 330));
    Caption(box, "性　別", Rect(240, 1800, 855, 255));
    auto* bevel = new controls::BevelExt(1, 0, 0, box);  // raised box around the options
    bevel->setGeometry(places.bevel);
    f.male = Place<QRadioButton>(box, Rect(1320, 1800, 615, 255));
    f.male->setText(QString::fromUtf8("男"));
    f.female = Place<QRadioButton>(box, places.female);
    f.female->setText(QString::fromUtf8("女"));
    qz::SelectOptionsByArrows({f.male, f.female});
    f.animal = Place<QLabel>(box, places.animal);
    // The options take the room their mark and text need (a width in twips cuts them with larger
    // fonts); the bevel around them and the animal label after it follow.
    constexpr int gap = 6;
    auto fit = [](QRadioButton* b) {
        const QSize hint = b->sizeHint();
        b->resize(std::max(b->width(), hint.width()), std::max(b->height(), hint.height()));
    };
    fit(f.male);
    f.female->move(std::max(f.female->x(), f.male->geometry().right() + gap), f.female->y());
    fit(f.female);
    QRect around = bevel->geometry();
    around.setRight(std::max(around.right(), f.female->geometry().right() + gap));
    around.setBottom(std::max(around.bottom(), std::max(f.male->geometry().bottom(), f.female->geometry().bottom()) + 2));
    bevel->setGeometry(around);
    if (f.animal->x() < around.right() + gap) f.animal->move(around.right() + gap, f.animal->y());
    return f;
}

void ShowPatient(const PatientFields& f, const PatientBox& p)
{
    f.id->setText(QString::fromStdString(p.id));
    f.name->setText(QString::fromStdString(p.name));
    f.kana->setText(QString::fromStdString(p.kana));
    SetSex(f.male, f.female, p.sex);
    f.animal->setText(QString::fromStdString(p.animal));
}

int GlucoseMenu(QWidget* parent, QTreeWidget* list, const QPoint& pos, const std::vector<Examiner>& categories,
                QTreeWidgetItem*& row)
{
    row = list->itemAt(pos);
    list->setCurrentItem(row);
    QMenu menu(parent);
    int entry = 1;
    for (const auto& cat : categories) menu.addAction(QString::fromStdString(cat.name))->setData(entry++);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("初期状態に戻す"))->setData(12);
    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(pos));
    return chosen ? chosen->data().toInt() : 0;
}

QTreeWidget* TickList(QWidget* parent, QRect r, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* list = Place<QTreeWidget>(parent, r);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(true);
    list->sortByColumn(-1, Qt::AscendingOrder);
    QStringList headers;
    for (const auto& c : columns) headers << QString::fromUtf8(c.first);
    list->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) list->setColumnWidth(i, columns[static_cast<size_t>(i)].second / 15);
    TickBySpace(list);
    return list;
}

std::vector<QTreeWidgetItem*> Rows(const QTreeWidget* list)
{
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i));
    return rows;
}

} // namespace twips

} // namespace qz::detail
