// TANITA DC-320 (1430), DC-430 (2090) and DC-217A/DC-270A (2520, 2840): keyed records whose
// patient, date and time come from the keys "ID", "DA" and "TI" wherever they stand; and the
// BD-715A baby scale (3010), whose record has no such keys.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/bodycomp/BodyCompParsers.h"
#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "capture/parsers/ValueRules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qz::parsers::bodycomp {

namespace {

using V = TanitaValue;

struct DcItem {
    const char* key;
    int number;
    const char* name;
    const char* unit;
    V value = V::AsSent;
};

constexpr DcItem kDc320[] = {
    {"Bt", 10, "体型", "", V::BodyTypeOrSent}, {"Hm", 20, "身長", "cm"},     {"Pt", 30, "風袋量", "kg"},
    {"Wk", 40, "体重", "kg"},                  {"FW", 50, "体脂肪率", "%"},  {"fW", 60, "体脂肪量", "kg"},
    {"MW", 70, "除脂肪量", "kg"},              {"mW", 80, "筋肉量", "kg"},
    {"sW", 90, "全身筋肉スコア", "", V::MuscleScore},
    {"bW", 100, "推定骨量", "kg"},             {"wW", 110, "体水分量", "kg"}, {"MI", 120, "BMI", ""},
    {"Sw", 130, "標準体重", "kg"},             {"OV", 140, "肥満度", "%"},   {"IF", 150, "内臓脂肪レベル", ""},
    {"LP", 160, "脚点", "点"},                 {"rB", 170, "基礎代謝量", "kcal"},
    {"rJ", 180, "基礎代謝判定", "", V::Metabolism},
    {"rA", 190, "体内年令", "才"},             {"RO", 200, "ローレル指数", ""},
    {"UF", 210, "レジスタンス(6.25kHz)", "Ω"}, {"VF", 220, "リアクタンス(6.25kHz)", "Ω"},
    {"RF", 230, "レジスタンス(50kHz)", "Ω"},   {"XF", 240, "リアクタンス(50kHz)", "Ω"},
};

constexpr DcItem kDc430[] = {
    {"Bt", 10, "体型", "", V::BodyTypeOrSent}, {"Hm", 20, "身長", "cm"},     {"Pt", 30, "風袋量", "kg"},
    {"Wk", 40, "体重", "kg"},                  {"FW", 50, "体脂肪率", "%"},  {"fW", 60, "脂肪量", "kg"},
    {"MW", 70, "除脂肪量", "kg"},              {"mW", 80, "筋肉量", "kg"},
    {"sW", 90, "全身筋肉スコア", "", V::MuscleScore},
    {"bW", 100, "推定骨量", "kg"},             {"wW", 110, "体水分量", "kg"}, {"ww", 120, "体水分率", "%"},
    {"MI", 130, "BMI", ""},                    {"Sw", 140, "標準体重", "kg"}, {"OV", 150, "肥満度", "%"},
    {"IF", 160, "内臓脂肪レベル", ""},         {"LP", 170, "脚点", "点"},     {"rB", 180, "基礎代謝量", "kcal"},
    {"rJ", 190, "基礎代謝判定", "", V::Metabolism},
    {"RO", 200, "ローレル指数", ""},           {"gF", 210, "GS目標体脂肪率", ""}, {"gW", 220, "GS予測体重", "kg"},
    {"gf", 230, "GS予測脂肪量", "kg"},         {"gt", 240, "GS脂肪量増減量", "kg"},
    {"UF", 250, "レジスタンス(6.25kHz)", "Ω"}, {"VF", 260, "リアクタンス(6.25kHz)", "Ω"},
    {"RF", 270, "レジスタンス(50kHz)", "Ω"},   {"XF", 280, "リアクタンス(50kHz)", "Ω"},
};

constexpr DcItem kDc217a[] = {
    {"Bt", 10, "体型", "", V::BodyTypeOrSent}, {"Hm", 20, "身長", "cm"},     {"Pt", 30, "風袋量", "kg"},
    {"Wk", 40, "体重", "kg"},                  {"FW", 50, "体脂肪率", "%"},  {"fW", 60, "脂肪量", "kg"},
    {"MW", 70, "除脂肪量", "kg"},              {"mW", 80, "筋肉量", "kg"},
    {"sW", 90, "全身筋肉スコア", "", V::MuscleScore},
    {"bW", 100, "推定骨量", "kg"},             {"wW", 110, "体水分量", "kg"}, {"ww", 115, "体水分率", "%"},
    {"MI", 120, "BMI", ""},                    {"Sw", 130, "標準体重", "kg"}, {"OV", 140, "肥満度", "%"},
    {"IF", 150, "内臓脂肪レベル", ""},         {"LP", 160, "脚点", "点"},     {"rB", 170, "基礎代謝量", "kcal"},
    {"rJ", 180, "基礎代謝判定", "", V::Metabolism},
    {"RO", 190, "ローレル指数", ""},
    {"UF", 200, "レジスタンス(6.25kHz)", "Ω"}, {"VF", 210, "リアクタンス(6.25kHz)", "Ω"},
    {"RF", 220, "レジスタンス(50kHz)", "Ω"},   {"XF", 230, "リアクタンス(50kHz)", "Ω"},
};

constexpr DcItem kBd715a[] = {{"Wg", 10, "体重", "kg"}, {"Rg", 20, "授乳前体重", "kg"}};

std::vector<TanitaItem> Table(const std::string& code, std::span<const DcItem> rows)
{
    std::vector<TanitaItem> items;
    for (const DcItem& r : rows) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", r.number);
        items.push_back({r.key, code + number, r.name, r.unit, r.value});
    }
    return items;
}

bool IsDateKey(std::span<const std::string_view> dateKeys, const std::string& field)
{
    return std::find(dateKeys.begin(), dateKeys.end(), field) != dateKeys.end();
}

// Why the record cannot be read whole: a key in its last field has no value, and a score or
// judgement too large for a whole number has no text. Empty when it can be read.
std::string UnreadableKeys(const TanitaRecord& rec, const std::vector<TanitaItem>& items,
                           std::span<const std::string_view> dateKeys)
{
    for (std::size_t i = 0; i < rec.Size(); ++i) {
        const std::string& field = rec.Field(i);
        const bool header = field == "ID" || field == "TI" || IsDateKey(dateKeys, field);
        const TanitaItem* item = header ? nullptr : FindKey(items, field);
        if (!header && item == nullptr)
            continue;
        const auto value = rec.ValueAfter(i);
        if (!value)
            return "値のないキー " + field;
        if (item && (item->value == V::MuscleScore || item->value == V::Metabolism) && IsNumber(*value) &&
            !RoundToEven(Val(*value)))
            return field + "の値が範囲外です: " + *value;
    }
    return {};
}

// `dateKeys`: the keys that carry the date ("DA", and "Da" on some models). `refuseUnreadable`: a
// record that cannot be read whole (UnreadableKeys) is refused, not read as far as it goes.
void DcScaleEdit(ParseRun& run, const TanitaRules& rules, const std::vector<TanitaItem>& items,
                 bool refuseUnreadable,
                 std::span<const std::string_view> dateKeys = std::array<std::string_view, 1>{"DA"})
{
    // The command-line patient comes in through the "ID" key only: a record without one, and the
    // lines before it, stay patient "0".
    if (!BeginScaleRecord(run, "00000000", false))
        return;
    const TanitaRecord rec(run.Record(0), rules);
    if (const std::string fault = refuseUnreadable ? UnreadableKeys(rec, items, dateKeys) : "";
        !fault.empty()) {
        run.Malformed(run.Record(0), fault);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    // Two measurements sent within the quiet time arrive as one text: each patient, date and time
    // goes over in a result file of its own, as the main program files a result file under its
    // first line's patient and date. Each measurement opens with "{", glued to the last field of
    // the one before; the lines of a later one before its own "ID" would go over under the first's
    // patient, and are refused (raw copy, log line, an error file of its own). The command line's
    // patient, where it replaces every ID read, is no other measurement's. "ID", "DA" and "TI" set
    // the patient, date and time of the lines written after them: the lines after a late "ID" are
    // its patient's, and a later measurement without its own date and time takes those before it.
    HeldSince held;
    bool refused = false;
    for (std::size_t i = 0; i < rec.Size(); ++i) {
        const std::string& field = rec.Field(i);
        if (field.find('{') != std::string::npos) {
            held.Patient();
            refused = false;
        }
        const bool date = IsDateKey(dateKeys, field);
        const bool header = field == "ID" || date || field == "TI";
        const TanitaItem* item = header ? nullptr : FindKey(items, field);
        if (!header && item == nullptr)
            continue;
        const auto value = rec.ValueAfter(i);
        if (!value)
            continue; // a key in the last field has no value
        if (field == "ID") {
            run.SetPatientId(RemoveAll(*value, "\""));
            held.Named();
            refused = false;
        } else if (date) {
            run.line.KensaYmd = "20" + RemoveAll(RemoveAll(rec.Field(i + 1), "\""), "/");
        } else if (field == "TI") {
            run.line.KensaHm = RemoveAll(RemoveAll(rec.Field(i + 1), "\""), ":") + "00";
        } else if (!refused) {
            const bool unnamed = held.NamedBefore() && !run.CommandLinePatientApplies();
            if (unnamed) {
                refused = true;
                run.Refused("IDのない測定データ");
                continue;
            }
            run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd + run.line.KensaHm);
            WriteTanitaItem(run, *item, *value);
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace

void DC320Edit(ParseRun& run)
{
    static const std::vector<TanitaItem> items = Table("1430", kDc320);
    DcScaleEdit(run, {}, items, true);
}

void DC430Edit(ParseRun& run)
{
    static const std::vector<TanitaItem> items = Table("2090", kDc430);
    DcScaleEdit(run, {true, false, true}, items, true);
}

void DC217AEdit(ParseRun& run)
{
    // One table for both models; the item codes lead with the slot's own code.
    static const std::vector<TanitaItem> dc217a = Table("2520", kDc217a);
    static const std::vector<TanitaItem> dc270a = Table("2840", kDc217a);
    static constexpr std::array<std::string_view, 2> kDateKeys{"DA", "Da"};
    DcScaleEdit(run, {true, false, true}, run.Code() == "2840" ? dc270a : dc217a, false, kDateKeys);
}

void BD715AEdit(ParseRun& run)
{
    static const std::vector<TanitaItem> items = Table("3010", kBd715a);
    const auto now = run.Ctx().Now();
    if (!BeginScaleRecord(run, now.Ymd()))
        return;
    run.line.KensaHm = now.Stamp().substr(8, 6);
    ScanTanitaKeys(run, TanitaRecord(run.Record(0), {true, false, true}), items);
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::bodycomp
