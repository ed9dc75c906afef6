#pragma once
// The judgement of the 9080 health check: grades 1 ("A") to 5 ("E") for 35 items, the numeric ones
// from the site's criteria table (QZ_KENSAKOMOKU9080.DAT as loaded into Komoku9080Table), vision
// from the worse eye, the qualitative urine items by fixed rules.
#include "main/healthcheck/Measures.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class SettingsTable;
}

namespace qz::healthcheck {

// The grade (1 to 5) of one numeric value of the item named `itemName`, or 0 when no grade applies.
int HanteiGet(const SettingsTable& criteria, Sex sex, std::string_view itemName, std::string_view value);

struct Judged9080 {
    std::string_view list;  // the judgement list beside the value ("HCmb_Bmi")
    int grade = 0;          // 1 to 5; 0 leaves the list without a selection
};

struct Judgement9080 {
    std::vector<Judged9080> lists;  // the 35 lists in judging order
    bool changed = false;           // some grade was written: the form counts as changed
};

// Judges every item. `text` gives the text of the form's field bound to an item code ("9080090").
Judgement9080 KenshinHantei(const SettingsTable& criteria, Sex sex,
                            const std::function<std::string(std::string_view itemCode)>& text);

// The numerically judged items: look-up name in the criteria table, value item code, list.
struct Numeric9080Item {
    std::string_view name, itemCode, list;
};
extern const std::array<Numeric9080Item, 29> kNumeric9080Items;

} // namespace qz::healthcheck
