#pragma once
// Result items of the measurement tables that the control-list spirometers send as groups of seven
// values (name, unit column, predicted, measured, percentage, after medication, its percentage,
// one more): the item table with codes "1150nnn", the lung age from FEV1.0 and the patient's sex
// and height, and the V50/V25 ratios.
//
// Usage, one object per measurement table:
//   TableItems items(run, sex, height);
//   for (const ItemGroup& g : groups) items.Group(g);   // result lines of each group
//   if (!items.lungAge.empty()) side.Fields({"肺年齢", items.lungAge, ""});
#include "capture/parsers/ParseFrame.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qz::parsers::spirometer {

// One group of a measurement table: its name and values 1 to 7 (value[0] is not used).
struct ItemGroup {
    std::string name;
    std::array<std::string, 8> value;
};

// Lung age in years from the height in cm and FEV1.0 in litres; nullopt for a sex code other
// than "1" (male) or "2" (female). Rounded half away from zero to 3 decimals.
std::optional<double> LungAge(std::string_view sex, double height, double fev1);
// The text of a lung age: P the FEV1.0%, G the FEV1.0%G (of the same manoeuvre).
std::string LungAgeText(double age, double p, double g);

class TableItems {
public:
    // `sex` "1", "2" or empty and `height` (cm, as sent) belong to the reception.
    TableItems(ParseRun& run, std::string sex, std::string height);

    // Writes the group's result lines, then the ratios that its values complete.
    void Group(const ItemGroup& group);

    // Lung ages of the table for the report, empty when none was computed.
    std::string lungAge, lungAgeAfter;

private:
    void Item(std::string_view number, std::string_view name, const std::string& value, std::string_view unit);
    bool LungAges();
    void Ratios();

    ParseRun& run_;
    std::string sex_, height_;
    // Kept from earlier groups of the table.
    std::string fev1_, fev1Percent_, fev1After_, fev1PercentAfter_, fev1g_, fev1gAfter_;
    std::string v50_, v50After_, v50Percent_, v25_, v25After_, v25Percent_;
};

} // namespace qz::parsers::spirometer
