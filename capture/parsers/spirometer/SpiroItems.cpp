/*
 * Turns the value groups of one measurement table into result lines, driven by constant tables
 * that map a group name and a value position to an item number, name and unit. Group looks up the
 * name, sends the values through Item into the run's line, and keeps the texts that a later group
 * needs. LungAges joins what FEV1 left with the FEV1%G values, so FEV1 has to arrive first; Ratios
 * joins V50 with V25 in either order. The patient and date fields of the run's line are not set
 * here and must be in place before the first group.
 */
#include "capture/parsers/spirometer/SpiroItems.h"

#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/Text.h"

#include <span>

namespace qz::parsers::spirometer {

namespace {

// Row order within a group is the order of its result lines. `value` indexes ItemGroup::value, so
// it must stay within that array; {"040", "VC(A)", 5, "L"} writes value 5 of group VC under code
// 1150040.
struct TableItem {
    std::string_view number, name;
    int value;  // value 2 to 6 of the group
    std::string_view unit;
};

constexpr TableItem kVc[] = {{"010", "VC", 3, "L"}, {"020", "Pred.VC", 2, "L"}, {"030", "%VC", 4, "%"},
                             {"040", "VC(A)", 5, "L"}, {"060", "%VC(A)", 6, "%"}};
constexpr TableItem kFvc[] = {{"070", "FVC", 3, "L"}, {"075", "%FVC", 4, "%"}, {"072", "Pred.FVC", 2, "L"},
                              {"080", "FVC(A)", 5, "L"}, {"085", "%FVC(A)", 6, "%"}};
constexpr TableItem kFev1[] = {{"090", "FEV1.0", 3, "L"}, {"100", "FEV1.0%", 4, "%"}, {"095", "Pred.FEV1.0", 2, "L"},
                               {"110", "FEV1.0(A)", 5, "L"}, {"120", "FEV1.0%(A)", 6, "%"}};
constexpr TableItem kPefr[] = {{"170", "PEFR", 3, "L/sec"}, {"180", "Pred.PEFR", 2, "L/sec"}, {"190", "%PEFR", 4, "%"},
                               {"200", "PEFR(A)", 5, "L/sec"}, {"220", "%PEFR(A)", 6, "%"}};
constexpr TableItem kFev1g[] = {{"130", "FEV1.0%G", 3, "%"}, {"133", "Pred.FEV1.0%G", 2, "%"},
                                {"136", "%FEV1.0%G", 4, "%"}, {"140", "FEV1.0%G(A)", 5, "%"},
                                {"146", "%FEV1.0%G(A)", 6, "%"}};
constexpr TableItem kV75[] = {{"250", "V75", 3, "L/s"}, {"270", "V75(A)", 5, "L/s"}, {"260", "%V75", 4, "%"}};
constexpr TableItem kV50[] = {{"280", "V50", 3, "L/s"}, {"300", "V50(A)", 5, "L/s"}, {"290", "%V50", 4, "%"}};
constexpr TableItem kV25[] = {{"310", "V25", 3, "L/s"}, {"330", "V25(A)", 5, "L/s"}, {"320", "%V25", 4, "%"}};
constexpr TableItem kV25h[] = {{"370", "V25-Ht", 3, "L/s/m"}, {"390", "V25-Ht(A)", 5, "L/s/m"},
                               {"380", "%V25-Ht", 4, "%"}};

struct GroupItems {
    std::string_view group;
    std::span<const TableItem> items;
};
// Names are compared exactly with the group name. "V25/H" has no row because Group handles it
// before reaching this table; a name without a row writes no table items.
constexpr GroupItems kGroups[] = {{"VC", kVc},         {"FVC", kFvc}, {"FEV1", kFev1}, {"PEFR", kPefr},
                                  {"FEV1%G", kFev1g},  {"V75", kV75}, {"V50", kV50},   {"V25", kV25}};

bool Numeric(const std::string& v) { return IsNumber(v); }

} // namespace

std::optional<double> LungAge(std::string_view sex, double height, double fev1)
{
    double age = 0;
    // Man, 170 cm, FEV1.0 of 3.5 L: (6.12 - 1.178 - 3.5) / 0.028 = 51.5 years.
    if (sex == "1")
        age = (0.036 * height - 1.178 - fev1) / 0.028;
    else if (sex == "2")
        age = (0.022 * height - 0.005 - fev1) / 0.022;
    else
        return std::nullopt;
    return RoundOff(age, 3);
}

std::string LungAgeText(double age, double p, double g)
{
    // With P at 70 or more both limits apply. Below 70 the lower limit is dropped and the upper
    // one needs G under 100, so P 65 with age 12 gives the plain number, as does P 65, G 100 with
    // age 97.
    if (p >= 70) {
        if (age >= 95)
            return "95歳以上";
        if (age < 18)
            return "18歳未満";
    } else if (g < 100 && age >= 95) {
        return "95歳以上";
    }
    return NumberText(age);
}

TableItems::TableItems(ParseRun& run, std::string sex, std::string height)
    : run_(run), sex_(std::move(sex)), height_(std::move(height))
{
}

void TableItems::Item(std::string_view number, std::string_view name, const std::string& value, std::string_view unit)
{
    // A blank value writes no line, so medication items vanish when nothing was measured after
    // medication.
    if (Trim(value).empty())
        return;
    run_.line.KensaCd = "1150" + std::string(number);
    run_.line.KensaName = name;
    run_.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
    run_.line.Tani = unit;
    run_.WriteItem();
}

void TableItems::Group(const ItemGroup& g)
{
    const auto& v = g.value;
    if (g.name == "V25/H") {
        Ratios();
        for (const TableItem& item : kV25h)
            Item(item.number, item.name, v[item.value], item.unit);
        return;
    }
    for (const GroupItems& group : kGroups) {
        if (group.group != g.name)
            continue;
        for (const TableItem& item : group.items)
            Item(item.number, item.name, v[item.value], item.unit);
    }
    // A blank value does not erase a kept one, so half of a ratio pair survives until its partner
    // arrives.
    const auto keep = [](std::string& kept, const std::string& value) {
        if (!Trim(value).empty())
            kept = value;
    };
    // Plain assignment, unlike the keep calls below: a second FEV1 group replaces all four values,
    // even with blanks.
    if (g.name == "FEV1") {
        fev1_ = v[3];
        fev1Percent_ = v[4];
        fev1After_ = v[5];
        fev1PercentAfter_ = v[6];
    } else if (g.name == "V50") {
        keep(v50_, v[3]);
        keep(v50After_, v[5]);
        keep(v50Percent_, v[4]);
    } else if (g.name == "V25") {
        keep(v25_, v[3]);
        keep(v25After_, v[5]);
        keep(v25Percent_, v[4]);
    } else if (g.name == "FEV1%G") {
        fev1g_ = v[3];
        fev1gAfter_ = v[5];
        // Without both lung ages the group ends here.
        if (!LungAges())
            return;
    }
    Ratios();
}

bool TableItems::LungAges()
{
    // All seven inputs are needed, those after medication included. If one is not numeric, neither
    // lung age is written, so a pair is never half filled.
    for (const std::string* input : {&height_, &fev1_, &fev1After_, &fev1Percent_, &fev1PercentAfter_, &fev1g_,
                                     &fev1gAfter_})
        if (!Numeric(*input))
            return false;
    const double height = Val(height_);
    const std::optional<double> age = LungAge(sex_, height, Val(fev1_));
    const std::optional<double> after = LungAge(sex_, height, Val(fev1After_));
    if (!age || !after)
        return false;
    lungAge = LungAgeText(*age, Val(fev1Percent_), Val(fev1g_));
    lungAgeAfter = LungAgeText(*after, Val(fev1PercentAfter_), Val(fev1gAfter_));
    Item("150", "肺年齢", lungAge, "");
    Item("160", "肺年齢(A)", lungAgeAfter, "");
    return true;
}

void TableItems::Ratios()
{
    struct Pair {
        std::string *a, *b;
        std::string_view number, name, unit;
        double scale;
    };
    // With V50 4.2 and V25 1.4 item 340 is 3; with percentages 80 and 50 item 350 is 80 / 50 * 100
    // = 160.
    const Pair pairs[] = {{&v50_, &v25_, "340", "V50/V25", "", 1},
                          {&v50After_, &v25After_, "360", "V50/V25(A)", "", 1},
                          {&v50Percent_, &v25Percent_, "350", "%V50/V25", "%", 100}};
    for (const Pair& p : pairs) {
        if (!Numeric(*p.a) || !Numeric(*p.b))
            continue;
        const double divisor = Val(*p.b);
        if (divisor == 0) {
            run_.LogLine("受信データ異常(" + std::string(p.name) + " 除数0)のため読み飛ばし -- ");
        } else {
            Item(p.number, p.name, NumberText(RoundOff(Val(*p.a) / divisor * p.scale, 2)), p.unit);
        }
        // Emptied after the zero-divisor branch too: Ratios runs again for later groups and would
        // otherwise write or log the same pair once more.
        p.a->clear();
        p.b->clear();
    }
}

} // namespace qz::parsers::spirometer
