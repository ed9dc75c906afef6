#pragma once
// The items of the 9050 health check: 17 typed items (boxes 0 to 16) and the eight evaluation
// grades (17 to 24), in store order. The typed items carry the 15-character codes the outside
// laboratory's values use as well; the grades the instrument's own "9050010" to "9050080".
#include "main/healthcheck/EnterWalk.h"
#include "main/healthcheck/ItemBinding.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qz { class Settings; }

namespace qz::healthcheck {

struct Item9050 {
    std::string_view caption;  // beside the box (typed items only)
    std::string_view name;
    std::string_view code;
    std::string_view unit;
    int maxLength = 0;         // of the box; 0 for the grades
    std::string_view format;   // number mask the store writes the box with
    std::string_view group;    // heading above the box's group
};

inline constexpr int kTyped9050 = 17;
extern const std::array<Item9050, 25> kItems9050;

// The typed box that holds a code, -1 when none does.
int Box9050Index(std::string_view code);
// Box i is TxtSname<i>; Enter walks the boxes in order, the last one to BtnUpdate.
extern const std::array<ItemBinding, kTyped9050> k9050Bindings;
extern const WalkTable k9050Walk;
// The stored format of item i.
inline ItemDef Def9050(int i) { return {kItems9050[i].code, kItems9050[i].name, kItems9050[i].unit}; }

// One box's store check: empty boxes pass unchanged; otherwise the text must be a number (and
// 1 or 2 in a hearing box) and is then rewritten with the item's mask.
struct BoxCheck {
    std::string message;   // empty when the box passes
    std::string text;      // the box's text to show and store
};
BoxCheck CheckBox9050(int index, std::string_view text);

// The two settings lines at the top of the form (section Kenshin2).
std::string InstitutionLine9050(const Settings& s);
std::string KindLine9050(const Settings& s);

} // namespace qz::healthcheck
