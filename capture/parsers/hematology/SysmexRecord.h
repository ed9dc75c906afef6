#pragma once
// The fixed records of the Sysmex blood counters (KX21, poch-100i, XP-300, K-4500): text
// distinction code at columns 2-4, date, patient field and a run of 5-column cells (value of 4
// digits without a point, one flag code) whose decimal place each item's scale gives.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

#include <span>

namespace qz::parsers::hematology {

enum class SysmexKind { KX21, Poch100i, XP300, K4500 };

struct SysmexItem {
    const char* name;
    const char* unit;
    int scale; // 0: as sent, 1: tenths, 2: hundredths; -1: poch-100i one fixed decimal
};

struct SysmexModel {
    SysmexKind kind;
    const char* codePrefix; // item code = prefix + item number x 10
    std::span<const SysmexItem> items;
};

void SysmexEdit(ParseRun& run, const SysmexModel& model);

// The KX21's 18 cells, which the K-4500 shares.
std::span<const SysmexItem> Kx21Items();

} // namespace qz::parsers::hematology
