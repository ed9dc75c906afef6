#include "capture/parsers/bodycomp/TanitaRecord.h"

#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::parsers::bodycomp {

namespace {

const std::string kNoField;

// A numeric value as the nearest whole number (halves to the even neighbour); nothing for text
// that is no number or a number too large to be a score.
std::optional<long> WholeValue(const std::string& value)
{
    const std::string t = Trim(value);
    if (!IsNumber(t))
        return std::nullopt;
    const double v = std::nearbyint(qz::CStrtod(t.c_str(), nullptr));
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return std::nullopt;
    return static_cast<long>(v);
}

std::string MuscleScoreText(const std::string& value)
{
    static constexpr const char* kTexts[] = {"少:-4",   "少:レベル-3", "少:レベル-3", "少:-2",   "少:-2",  "平均:-1",
                                             "平均:-1", "平均:0",      "平均:0",      "平均:+1", "平均:+1", "多:+2",
                                             "多:+2",   "多:+3",       "多:+3",       "多:+4"};
    const auto n = WholeValue(value);
    if (!n || *n < 1 || *n > 16)
        return value;
    return kTexts[*n - 1];
}

std::string MetabolismText(const std::string& value)
{
    const auto n = WholeValue(value);
    if (!n || *n < 1 || *n > 16)
        return value;
    if (*n <= 5)
        return "燃えにくい(筋肉量少ない)";
    if (*n <= 11)
        return "標準(4)";
    return "燃えやすい(筋肉量多い)";
}

// ---- the key vocabulary of the multi-frequency analysers --------------------------------------

struct GeneralKey {
    const char* key;
    const char* name190;
    const char* name980;
    const char* unit;
    int pos190, pos980; // 0: not read by that model
};

constexpr GeneralKey kGeneral[] = {
    {"Bt", "体型モード", "体型", "", 1, 1},
    {"Hm", "身長", "身長", "cm", 2, 2},
    {"Pt", "風袋量", "風袋量", "kg", 3, 3},
    {"Wk", "体重", "体重", "kg", 4, 4},
    {"FW", "体脂肪率", "体脂肪率", "％", 5, 5},
    {"fW", "脂肪量", "脂肪量", "kg", 6, 6},
    {"MW", "除脂肪量", "除脂肪量", "kg", 7, 7},
    {"mW", "筋肉量", "筋肉量", "kg", 8, 8},
    {"sW", "全身筋肉スコア", "全身筋肉量スコア", "", 9, 9},
    {"bW", "推定骨量", "推定骨量", "kg", 10, 10},
    {"wW", "体水分量", "体水分量", "kg", 11, 11},
    {"wI", "細胞内液", "", "kg", 12, 0},
    {"wO", "細胞外液", "", "kg", 13, 0},
    {"ww", "", "体水分率", "%", 0, 12},
    {"MI", "BMI", "BMI", "", 14, 13},
    {"Sw", "標準体重", "標準体重", "kg", 15, 14},
    {"OV", "肥満度", "肥満度", "%", 16, 15},
    {"Sf", "", "標準体脂肪率", "%", 0, 16},
    {"SM", "", "標準筋肉量", "%", 0, 17},
    {"IF", "内臓脂肪レベル", "内臓脂肪レベル", "", 17, 18},
    {"LP", "脚点", "脚点", "点", 18, 19},
    {"rB", "基礎代謝量", "基礎代謝量", "kcal", 19, 20},
    {"rJ", "基礎代謝判定", "基礎代謝判定", "", 20, 21},
    {"RO", "ローレル指数", "", "", 21, 0},
    {"BA", "", "左右バランス(手)", "", 0, 22},
    {"BF", "", "左右バランス(足)", "", 0, 23},
    {"Ap", "", "アスリート指数", "", 0, 24},
    {"gF", "", "GS目標体脂肪率", "", 0, 25},
    {"gW", "", "GS予測体重", "kg", 0, 26},
    {"gf", "", "GS予測脂肪量", "kg", 0, 27},
    {"gt", "", "GS脂肪量増減量", "kg", 0, 28},
    {"nD", "出産予定日", "", "", 22, 0},
    {"nB", "体重増加量", "", "kg", 23, 0},
    {"nG", "胎児体重", "", "g", 24, 0},
    {"nI", "妊娠前BMI", "", "", 25, 0},
    {"nC", "水分脂肪比", "", "%", 26, 0},
};

struct Named {
    char letter;
    const char* name;
};
constexpr Named kSegments[] = {{'R', "右足"}, {'L', "左足"}, {'r', "右腕"}, {'l', "左腕"}, {'T', "体幹部"}};
struct Quantity {
    char letter;
    const char* name;
    const char* unit;
};
constexpr Quantity kSegmentQuantities[] = {{'F', "体脂肪率", "%"},     {'f', "脂肪量", "kg"},
                                           {'M', "除脂肪量", "kg"},     {'m', "筋肉量", "kg"},
                                           {'S', "体脂肪率スコア", ""}, {'s', "筋肉量スコア", ""}};
constexpr Named kRegions[] = {{'H', "左半身"}, {'R', "右足"}, {'L', "左足"}, {'r', "右腕"}, {'l', "左腕"}, {'F', "両足"}};
struct Impedance {
    char letter;
    char kind; // 'R' or 'X'
    const char* kHz;
    bool mc190;
};
constexpr Impedance kImpedances[] = {{'a', 'R', "1", false},   {'c', 'X', "1", false},   {'G', 'R', "5", true},
                                     {'H', 'X', "5", true},    {'R', 'R', "50", true},   {'X', 'X', "50", true},
                                     {'J', 'R', "250", true},  {'K', 'X', "250", true},  {'L', 'R', "500", true},
                                     {'Q', 'X', "500", true},  {'i', 'R', "1000", false}, {'j', 'X', "1000", false}};

std::string Code7(long n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07ld", n);
    return buf;
}

std::vector<TanitaItem> BuildTable(bool mc190)
{
    std::vector<TanitaItem> items;
    auto code = [&](std::size_t position) {
        return mc190 ? Code7(970010 + 10 * static_cast<long>(position - 1))
                     : Code7(1510000 + 5 * static_cast<long>(position - 1));
    };
    for (const GeneralKey& k : kGeneral) {
        const int pos = mc190 ? k.pos190 : k.pos980;
        if (pos == 0)
            continue;
        TanitaItem item{k.key, {}, mc190 ? k.name190 : k.name980, k.unit};
        if (item.key == "Bt")
            item.value = TanitaValue::BodyType;
        items.push_back(item);
    }
    for (const Named& s : kSegments)
        for (const Quantity& q : kSegmentQuantities)
            items.push_back({std::string{q.letter, s.letter}, {}, std::string(s.name) + q.name, q.unit});
    for (const Named& r : kRegions)
        for (const Impedance& i : kImpedances)
            if (!mc190 || i.mc190)
                items.push_back({std::string{i.letter, r.letter}, {},
                                 std::string(r.name) + "[" + i.kind + "(" + i.kHz + "kHz)]", "Ω"});
    if (!mc190)
        for (const Named& r : kRegions)
            items.push_back({std::string{'p', r.letter}, {}, std::string("位相差[") + r.name + "(50kHz)]", "°"});
    for (std::size_t n = 0; n < items.size(); ++n)
        items[n].code = code(n + 1);
    return items;
}

} // namespace

TanitaRecord::TanitaRecord(std::string_view text, const TanitaRules& rules)
{
    std::string t(text);
    if (rules.dropQuotes)
        t = RemoveAll(t, "\"");
    if (rules.dropApostrophes)
        t = RemoveAll(t, "'");
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = t.find(',', from);
        std::string field = t.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        fields_.push_back(rules.trimFields ? Trim(field) : field);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

const std::string& TanitaRecord::Field(std::size_t i) const { return i < fields_.size() ? fields_[i] : kNoField; }

std::optional<std::string> TanitaRecord::ValueAfter(std::size_t i) const
{
    if (i + 1 >= fields_.size())
        return std::nullopt;
    return Trim(fields_[i + 1]);
}

const TanitaItem* FindKey(std::span<const TanitaItem> items, std::string_view field)
{
    for (const TanitaItem& item : items)
        if (item.key == field)
            return &item;
    return nullptr;
}

std::optional<std::string> BodyTypeText(const std::string& value, bool extended)
{
    const std::string t = Trim(value);
    if (!IsNumber(t))
        return std::nullopt;
    const double v = qz::CStrtod(t.c_str(), nullptr);
    if (v == 0)
        return "スタンダード";
    if (v == 2)
        return "アスリート";
    if (extended && v == 3)
        return "マタニティ";
    if (extended && v == 4)
        return "産後";
    return std::nullopt;
}

std::string BodyTypeOrSent(const std::string& value)
{
    // The readers hand the value over trimmed, as these scales' records are read.
    if (value == "0")
        return "スタンダード";
    if (value == "2")
        return "アスリート";
    return value;
}

std::string ConvertTanitaValue(TanitaValue how, const std::string& value)
{
    switch (how) {
    case TanitaValue::AsSent: return value;
    case TanitaValue::BodyType: return BodyTypeText(value, true).value_or("");
    case TanitaValue::BodyTypeOrSent: return BodyTypeOrSent(value);
    case TanitaValue::MuscleScore: return MuscleScoreText(value);
    case TanitaValue::Metabolism: return MetabolismText(value);
    }
    return value;
}

bool WriteTanitaItem(ParseRun& run, const TanitaItem& item, const std::string& value, bool skipEmpty)
{
    CellOpts opts;
    opts.trimValue = true;
    opts.readFlag = false;
    opts.skipBlank = skipEmpty;
    return EmitCell(run, ItemDef{item.code.c_str(), item.name.c_str(), item.unit.c_str()},
                    ConvertTanitaValue(item.value, value), {}, opts);
}

void ScanTanitaKeys(ParseRun& run, const TanitaRecord& rec, std::span<const TanitaItem> items, bool skipEmpty)
{
    for (std::size_t i = 0; i < rec.Size(); ++i)
        if (rec.Field(i).size() != 2)
            continue; // keys are two letters: values are not looked up
        else if (const TanitaItem* item = FindKey(items, rec.Field(i)))
            if (const auto value = rec.ValueAfter(i))
                WriteTanitaItem(run, *item, *value, skipEmpty);
}

bool BeginScaleRecord(ParseRun& run, const std::string& ymd, bool commandLinePatient)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = ymd;
    if (commandLinePatient)
        run.ApplyCommandLinePatient();
    run.OpenResultFile();
    if (!record.empty())
        return true;
    run.NoData();
    run.HandOver(EmptyFile::HandOver);
    return false;
}

const std::vector<TanitaItem>& Mc190Items()
{
    static const std::vector<TanitaItem> items = BuildTable(true);
    return items;
}

const std::vector<TanitaItem>& Mc980Items()
{
    static const std::vector<TanitaItem> items = BuildTable(false);
    return items;
}

} // namespace qz::parsers::bodycomp
