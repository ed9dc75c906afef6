#pragma once
// The tables of the 9080 health-check form: its 106 stored items, their controls, its Enter walk,
// its lab-value targets and its value rows (captions, boxes and judgement lists).
#include "main/healthcheck/EnterWalk.h"
#include "main/healthcheck/ItemBinding.h"
#include "main/healthcheck/LaboFile.h"

#include <array>
#include <string_view>

namespace qz::healthcheck {

extern const std::array<ItemDef, 106> k9080Items;         // item k at index k - 1
extern const std::array<ItemBinding, 91> k9080Bindings;
extern const std::array<WalkStep, 50> k9080Walk;
extern const std::array<LaboTarget, 40> k9080LaboTargets;

// A measured value with its caption: the caption is `opening`, the unit of item `unitItem`, then
// `closing`; the unit label beside it stays empty.
struct ValueRow9080 {
    std::string_view label, opening;
    int unitItem;
    std::string_view closing, unitLabel, box, list;
    int tab;  // 0 "計測/視力/聴力/検尿/血圧", 1 "血液検査"
};
extern const std::array<ValueRow9080, 27> k9080ValueRows;

// The judgement lists (blank, "A".."E"), the urine lists and their entries, the lists whose
// choice marks the form changed.
extern const std::array<std::string_view, 39> k9080GradeLists;
extern const std::array<std::string_view, 5> k9080UrineLists;
extern const std::array<std::string_view, 8> k9080UrineMarks;
extern const std::array<std::string_view, 9> k9080WatchedLists;

} // namespace qz::healthcheck
