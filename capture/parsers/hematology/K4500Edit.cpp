// Sysmex K-4500 (1830): 18 cells from column 31 with flag codes; item 15 named by column 30.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/SysmexRecord.h"

#include <vector>

namespace qz::parsers::hematology {

namespace {

// The KX21's cells, with the K-4500's own texts for items 15 and 16.
std::vector<SysmexItem> Items()
{
    std::vector<SysmexItem> items(Kx21Items().begin(), Kx21Items().end());
    items[14].unit = "fL";
    items[15].name = "PWD";
    return items;
}

} // namespace

void K4500Edit(ParseRun& run)
{
    static const std::vector<SysmexItem> items = Items();
    SysmexEdit(run, {SysmexKind::K4500, "1830", items});
}

} // namespace qz::parsers::hematology
