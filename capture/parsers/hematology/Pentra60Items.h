#pragma once
// The 33 items of the Horiba Pentra 60, in the order of its fixed record; the key is the first
// character of the ABX line that carries the item ('\0' for the rows the ABX format never sends).
#include "capture/parsers/ItemCells.h"

namespace qz::parsers::hematology {

struct PentraItem {
    ItemDef item;
    char abxKey;
};

inline constexpr PentraItem kPentra60Items[] = {
    {{"0600010", "WBC", ""}, '!'},
    {{"0600020", "LYM", ""}, '"'},
    {{"0600030", "LYM%", ""}, '#'},
    {{"0600040", "MON", ""}, '$'},
    {{"0600050", "MON%", ""}, '%'},
    {{"0600060", "xxx", ""}, '\0'},
    {{"0600070", "xxx", ""}, '\0'},
    {{"0600080", "NEU", ""}, '('},
    {{"0600090", "NEU%", ""}, ')'},
    {{"0600100", "EOS", ""}, '*'},
    {{"0600110", "EOS%", ""}, '+'},
    {{"0600120", "BAS", ""}, ','},
    {{"0600130", "BAS%", ""}, '-'},
    {{"0600140", "ALY", ""}, '.'},
    {{"0600150", "ALY%", ""}, '/'},
    {{"0600160", "LIC", ""}, '0'},
    {{"0600170", "LIC%", ""}, '1'},
    {{"0600180", "xxx", ""}, '\0'},
    {{"0600190", "xxx", ""}, '\0'},
    {{"0600200", "xxx", ""}, '\0'},
    {{"0600210", "xxx", ""}, '\0'},
    {{"0600220", "RBC", ""}, '2'},
    {{"0600230", "HGB", ""}, '3'},
    {{"0600240", "HCT", ""}, '4'},
    {{"0600250", "MCV", ""}, '5'},
    {{"0600260", "MCH", ""}, '6'},
    {{"0600270", "MCHC", ""}, '7'},
    {{"0600280", "RDW", ""}, '8'},
    {{"0600290", "xxx", ""}, '\0'},
    {{"0600300", "PLT", ""}, '@'},
    {{"0600310", "MPV", ""}, 'A'},
    {{"0600320", "PCT", ""}, 'B'},
    {{"0600330", "PDW", ""}, 'C'},
};

} // namespace qz::parsers::hematology
