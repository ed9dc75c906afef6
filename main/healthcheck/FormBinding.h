#pragma once
// Stored values into a form's controls and back, along the form's binding table (ItemBinding.h);
// controls are found by object name under the form (option groups are QButtonGroups owned by it).
//
//   FormBinding binding(*this, k9080Bindings);
//   for (auto& [code, value] : rows) binding.set(code, value);   // load
//   shown_ = binding.snapshot();                                 // what the load left shown
//   ... binding.get(code) at store time.
//
// Setting a value from code changes the control the same way for every kind; the form's own
// change tracking decides what counts as the user's change. A value the control cannot show (a
// list without its entry, an option group without its number) is kept: while the control stays
// as that value left it, get() gives the value set, so a store writes back what was loaded.
#include "main/healthcheck/ItemBinding.h"

#include <map>
#include <string>
#include <string_view>

class QButtonGroup;
class QWidget;

namespace qz { class SComboBox; }

namespace qz::healthcheck {

class FormBinding {
public:
    FormBinding(QWidget& form, BindingTable bindings);

    // Shows `value` in the control bound to `code`. False when the code has no control.
    bool set(std::string_view code, std::string_view value);
    // The value of the control bound to `code`; "" when the code has no control.
    std::string get(std::string_view code) const;
    // The value of every bound code, as the controls hold it now.
    std::map<std::string, std::string, std::less<>> snapshot() const;

    const ItemBinding* find(std::string_view code) const;
    QWidget* control(std::string_view code) const;

private:
    // The control's state as a text (a list's entry number, not its text: the blank entry chosen
    // is a change from no entry at all).
    std::string state(const ItemBinding& b) const;
    bool show(const ItemBinding& b, std::string_view value);
    std::string value(const ItemBinding& b) const;

    QWidget& form_;
    BindingTable bindings_;
    struct Unshown {
        std::string value;   // the value set
        std::string state;   // the control's state it left
    };
    std::map<std::string, Unshown, std::less<>> unshown_;
};

// Selection by text: no selection, then the first entry from the second on (the first is the
// blank one) whose text equals `value` exactly. An empty value leaves no selection.
void SelectByText(SComboBox& list, std::string_view value);
// Every member of an option group unchosen.
void ClearOptions(QButtonGroup& group);
// The selected entry's text; "" for no selection or the blank first entry.
std::string ListValue(const SComboBox& list);

} // namespace qz::healthcheck
