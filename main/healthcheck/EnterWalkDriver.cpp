/*
 * Moves the focus between a form's boxes on Enter, following its step table. The constructor finds
 * each step's box, applies its input settings and installs this object as the box's event filter.
 * eventFilter then turns Enter into a call of enter(), which looks up the step and shows the
 * target's page before focusing it. The driver keeps pointers into the table, so the table must
 * outlive it.
 */
#include "main/healthcheck/EnterWalkDriver.h"

#include "main/controls/tab/ucXTab.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>

namespace qz::healthcheck {

void ShowPageOf(QWidget* w)
{
    // At each stack inside a ucXTab, child is the page itself, being the stack's direct child. The
    // climb goes on to the top so that nested tabs open too.
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<qz::ucXTab*>(stack->parentWidget())) {
            const int index = tabs->pageIndex(child);
            if (index >= 0)
                tabs->setActiveTab(index);
        }
    }
}

EnterWalkDriver::EnterWalkDriver(QWidget& form, WalkTable steps, qz::ucXTab* tabs)
    : QObject(&form), form_(form), tabs_(tabs)
{
    for (const WalkStep& s : steps) {
        auto* box = form.findChild<QWidget*>(QString::fromUtf8(s.from.data(), static_cast<int>(s.from.size())));
        if (!box)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(box)) {
            if (s.maxLength > 0)
                edit->setMaxLength(s.maxLength);
            if (s.mode == InputMode::HalfAlnum)
                edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
            // textEdited comes only from the operator, never from setText.
            connect(edit, &QLineEdit::textEdited, this, [this] {
                if (onEdit)
                    onEdit();
            });
        }
        box->installEventFilter(this);
        bound_.push_back({box, &s});
    }
}

void EnterWalkDriver::enter(QWidget* box)
{
    // The first step found for a box wins.
    for (const Bound& b : bound_) {
        if (b.box != box)
            continue;
        if (tabs_ && b.step->tab >= 0)
            tabs_->setActiveTab(b.step->tab);
        // The tab page has already changed here, so a step can switch pages without moving the
        // focus.
        if (b.step->to.empty())
            return;
        auto* target = form_.findChild<QWidget*>(
            QString::fromUtf8(b.step->to.data(), static_cast<int>(b.step->to.size())));
        if (!target || !target->isEnabled())
            return;
        if (b.step->tab < 0)
            ShowPageOf(target);
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
}

bool EnterWalkDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        enter(qobject_cast<QWidget*>(watched));
        return true;
    }
    // Keys without text, such as arrows or Shift alone, are not reported, except Backspace and
    // Delete.
    if (onOtherKey && !key->text().isEmpty())
        onOtherKey();
    else if (onOtherKey && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete))
        onOtherKey();
    return false;
}

} // namespace qz::healthcheck
