/*
 * Moves stored values into a form's controls and reads them back, looking each code up in the
 * binding table. set() shows a value, reads the control back through value(), and on a difference
 * keeps the original in unshown_ with the control's state. get() returns that original while the
 * state is the same, and otherwise what the control holds. Rows and controls are looked up afresh
 * on each call, so the table's data and the form must outlive the binding.
 */
#include "main/healthcheck/FormBinding.h"

#include "main/controls/combo/SComboBox.h"
#include "main/healthcheck/FormParts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace qz::healthcheck {
void SelectByText(SComboBox& list, std::string_view value)
{
    // Cleared first, so a value without an entry does not leave the previous selection standing.
    list.setListIndex(-1);
    const QString wanted = Q(value);
    if (wanted.isEmpty())
        return;
    for (int i = 2; i <= list.ListCount(); ++i) {
        if (list.ItemText(i) == wanted) {
            list.setListIndex(i);
            return;
        }
    }
}

void ClearOptions(QButtonGroup& group)
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off
    // during the loop and must be restored after it.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons())
        button->setChecked(false);
    group.setExclusive(true);
}

std::string ListValue(const SComboBox& list)
{
    return list.ListIndex() > 1 ? list.Text().toStdString() : std::string();
}

FormBinding::FormBinding(QWidget& form, BindingTable bindings) : form_(form), bindings_(bindings) {}

const ItemBinding* FormBinding::find(std::string_view code) const
{
    for (const ItemBinding& b : bindings_)
        if (b.code == code)
            return &b;
    return nullptr;
}

// For an option code this finds no group, since a QButtonGroup is not a QWidget.
QWidget* FormBinding::control(std::string_view code) const
{
    const ItemBinding* b = find(code);
    return b ? form_.findChild<QWidget*>(Q(b->control)) : nullptr;
}

bool FormBinding::set(std::string_view code, std::string_view value)
{
    const ItemBinding* b = find(code);
    if (!b)
        return false;
    // Drops what an earlier set() kept for this code; otherwise get() could return the older value
    // when the new one leaves the control in the same state.
    unshown_.erase(std::string(code));
    if (!show(*b, value))
        return false;
    // With buttons 1 to 3 and the value "7", the group ends up unchosen and reads back as "", so
    // "7" is kept with the state "". get() gives "7" until a button is chosen. In the same way an
    // empty value for a check box reads back as "0" and is kept as empty.
    if (this->value(*b) != value)
        unshown_[std::string(code)] = {std::string(value), state(*b)};
    return true;
}

bool FormBinding::show(const ItemBinding& binding, std::string_view value)
{
    const ItemBinding* b = &binding;
    if (b->kind == BindKind::Option) {
        auto* group = form_.findChild<QButtonGroup*>(Q(b->control));
        if (!group)
            return false;
        // Only the button numbers as the store writes them ("1" up to the group's size) select a
        // button: "01", "+1" or "2.0" are no stored value and unselect the group like "0" does.
        QAbstractButton* chosen = nullptr;
        // Ids that Qt assigns by itself are negative, so a button without a number of its own is
        // not selectable.
        for (QAbstractButton* button : group->buttons())
            if (group->id(button) > 0 && std::to_string(group->id(button)) == value) chosen = button;
        if (chosen) {
            chosen->setChecked(true);
        } else {
            ClearOptions(*group);
        }
        return true;
    }
    QWidget* w = form_.findChild<QWidget*>(Q(b->control));
    if (!w)
        return false;
    switch (b->kind) {
    // ShowWhole raises the box's maximum length when needed, so a long text is not cut and then
    // read back as different.
    case BindKind::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            ShowWhole(*edit, Q(value));
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            text->setPlainText(Q(value));
        break;
    case BindKind::List:
        if (auto* list = qobject_cast<SComboBox*>(w))
            SelectByText(*list, value);
        break;
    case BindKind::Check:
        if (auto* check = qobject_cast<QAbstractButton*>(w))
            check->setChecked(value == "1");
        break;
    case BindKind::Option: break;
    }
    return true;
}

std::string FormBinding::get(std::string_view code) const
{
    const ItemBinding* b = find(code);
    if (!b)
        return {};
    // The state is compared, not the history: a control changed and then put back gives the kept
    // value again.
    if (auto it = unshown_.find(code); it != unshown_.end() && state(*b) == it->second.state)
        return it->second.value;
    return value(*b);
}

std::string FormBinding::state(const ItemBinding& b) const
{
    // No selection (-1) and the blank entry (1) both have the value "". Comparing entry numbers
    // lets the user replace a kept value by choosing the blank entry.
    if (b.kind == BindKind::List) {
        auto* list = form_.findChild<SComboBox*>(Q(b.control));
        return list ? std::to_string(list->ListIndex()) : std::string();
    }
    return value(b);
}

std::string FormBinding::value(const ItemBinding& binding) const
{
    const ItemBinding* b = &binding;
    if (b->kind == BindKind::Option) {
        auto* group = form_.findChild<QButtonGroup*>(Q(b->control));
        // checkedId() is -1 when no button is chosen, which becomes "".
        const int id = group ? group->checkedId() : -1;
        return id > 0 ? std::to_string(id) : std::string();
    }
    QWidget* w = form_.findChild<QWidget*>(Q(b->control));
    if (!w)
        return {};
    switch (b->kind) {
    case BindKind::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text().toStdString();
        if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            return text->toPlainText().toStdString();
        return {};
    case BindKind::List:
        if (auto* list = qobject_cast<SComboBox*>(w))
            return ListValue(*list);
        return {};
    case BindKind::Check:
        if (auto* check = qobject_cast<QAbstractButton*>(w))
            return check->isChecked() ? "1" : "0";
        return {};
    case BindKind::Option: break;
    }
    return {};
}

std::map<std::string, std::string, std::less<>> FormBinding::snapshot() const
{
    std::map<std::string, std::string, std::less<>> out;
    for (const ItemBinding& b : bindings_)
        out.emplace(std::string(b.code), get(b.code));
    return out;
}

} // namespace qz::healthcheck
