#pragma once
// A health-check form's stored items and the controls that show them, as data: the item table
// (code, name, unit by item) and the binding of item codes to control names with the control's
// kind. FormBinding (FormBinding.h) moves values along a binding on the form's widgets.
#include <span>
#include <string_view>

namespace qz::healthcheck {

struct ItemDef {
    std::string_view code, name, unit;
};

enum class BindKind {
    Text,    // a text box: the value as typed
    List,    // a drop-down list whose first entry is blank: selected by exact text from entry 2 on;
             // reads "" for no selection or the blank entry
    Option,  // an option group (QButtonGroup, members by id): the chosen id as text, "" for none
    Check,   // a check box: "1" checked, "0" not; any value other than "1" unchecks
};

struct ItemBinding {
    std::string_view code;
    std::string_view control;
    BindKind kind;
};

using ItemTable = std::span<const ItemDef>;
using BindingTable = std::span<const ItemBinding>;

} // namespace qz::healthcheck
