// TANITA scales whose records hold their values at fixed comma positions: BC-108/BC-118E (1710),
// the BF-220 body-fat meter (2480) and the TBF-210 body-fat meter (1500), which also works out BMI,
// standard weight and degree of obesity when the record ends before them.
#include "capture/parsers/bodycomp/BodyCompParsers.h"
#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/NumberText.h"

#include <cstdlib>

namespace qz::parsers::bodycomp {

namespace {

constexpr TanitaRules kQuotesOff{true, true, false};

struct Named {
    const char* name;
    const char* unit;
};

// Fields 5 to 49 of the BC-108 record, item positions 2 to 46.
constexpr Named kBc108[] = {
    {"身長", "cm"}, {"体重", "kg"}, {"体脂肪率", "%"}, {"脂肪量", "kg"}, {"除脂肪量", "kg"}, {"体水分量", "kg"},
    {"BMI", ""}, {"標準体重", ""}, {"肥満度", "kg"}, {"インピーダンス/右半身", "Ω"}, {"インピーダンス/右足", "Ω"},
    {"インピーダンス/左足", "Ω"}, {"インピーダンス/右腕", "Ω"}, {"インピーダンス/左腕", "Ω"}, {"右足体脂肪率", "%"},
    {"右足脂肪量", "kg"}, {"右足除脂肪量", "kg"}, {"右足筋肉量", "kg"}, {"左足体脂肪率", "%"}, {"左足脂肪量", "kg"},
    {"左足除脂肪量", "kg"}, {"左足筋肉量", "kg"}, {"右腕体脂肪率", "%"}, {"右腕脂肪量", "kg"}, {"右腕除脂肪量", "kg"},
    {"右腕筋肉量", "kg"}, {"左腕体脂肪率", "%"}, {"左腕脂肪量", "kg"}, {"左腕除脂肪量", "kg"}, {"左腕筋肉量", "kg"},
    {"体幹部体脂肪率", "%"}, {"体幹部脂肪量", "kg"}, {"体幹部除脂肪量", "kg"}, {"体幹部筋肉量", "kg"},
    {"基礎代謝量", "kcal"}, {"基礎代謝判定", ""}, {"推定骨量", "kg"}, {"内蔵脂肪レベル", ""}, {"筋肉スコア/右足", ""},
    {"筋肉スコア/左足", ""}, {"筋肉スコア/右腕", ""}, {"筋肉スコア/左腕", ""}, {"筋肉スコア/体幹部", ""},
    {"筋肉スコア/全身", ""}, {"全身筋肉量", "kg"},
};
constexpr std::size_t kBc108First = 5;
constexpr std::size_t kScoresFrom = 43, kScoresTo = 48;

// Fields 6 to 15 of the TBF-210 record.
constexpr Named kTbf210[] = {{"身長", "cm"},     {"体重", "kg"},     {"インピーダンス", "Ω"}, {"体脂肪率", "%"},
                             {"脂肪量", "kg"},   {"除脂肪量", "kg"}, {"体水分量", "kg"},      {"BMI", ""},
                             {"標準体重", "kg"}, {"肥満度", "%"}};

TanitaItem Item(const std::string& code, int number, const Named& n, TanitaValue how = TanitaValue::AsSent)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", number);
    return {{}, code + buf, n.name, n.unit, how};
}

void DateAndTime(ParseRun& run, const std::string& date, const std::string& time)
{
    run.line.KensaYmd = "20" + RemoveAll(date, "/");
    run.line.KensaHm = RemoveAll(time + "00", ":");
}

double Number(const std::string& text) { return qz::CStrtod(Trim(text).c_str(), nullptr); }

} // namespace

void BC108Edit(ParseRun& run)
{
    if (!BeginScaleRecord(run, ""))
        return;
    if (run.line.KanjyaId.empty())
        run.line.KanjyaId = "0";
    const TanitaRecord rec(run.Record(0), kQuotesOff);
    DateAndTime(run, rec.Field(0), rec.Field(1));
    // A body type sent as text that is no number: the record is not the scale's. An empty one
    // only gives no body-type line.
    if (const std::string type = Trim(rec.Field(2)); !type.empty() && !IsNumber(type)) {
        run.Malformed(run.Record(0), "体型が数値ではありません: " + type);
        run.HandOver(EmptyFile::Delete);
        return;
    }
    if (rec.Size() > 2)
        if (const auto type = BodyTypeText(rec.Field(2), false))
            WriteTanitaItem(run, Item("1710", 10, {"体型", ""}), *type);
    // Positions past the table are not the instrument's items: they are passed over.
    for (std::size_t f = kBc108First; f < rec.Size() && f < kBc108First + std::size(kBc108); ++f) {
        std::string value = Trim(rec.Field(f));
        const bool score = f >= kScoresFrom && f <= kScoresTo;
        if (score && value.empty())
            value = "0";
        WriteTanitaItem(run, Item("1710", static_cast<int>(f - 3) * 10, kBc108[f - kBc108First]), value, true);
    }
    run.HandOver(EmptyFile::Delete);
}

void BF220Edit(ParseRun& run)
{
    // Item positions (1-based) and their items; positions 3, 5, 6 and 9 are not read.
    static constexpr struct {
        std::size_t pos;
        int number;
        Named item;
    } kBf220[] = {{7, 20, {"身長", "cm"}},      {8, 30, {"体重", "kg"}},      {10, 40, {"体脂肪率", "%"}},
                  {11, 50, {"脂肪量", "kg"}},   {12, 60, {"除脂肪量", "kg"}}, {13, 70, {"体水分量", "kg"}},
                  {14, 80, {"BMI", ""}},        {15, 90, {"標準体重", "kg"}}, {16, 100, {"肥満度", "%"}},
                  {17, 110, {"基礎代謝量", "kcal"}}};
    if (!BeginScaleRecord(run, "00000000"))
        return;
    const TanitaRecord rec(run.Record(0), kQuotesOff);
    auto at = [&](std::size_t pos) { return Trim(rec.Field(pos - 1)); };
    if (rec.Size() >= 1)
        run.line.KensaYmd = "20" + RemoveAll(at(1), "/");
    if (rec.Size() >= 2)
        run.line.KensaHm = RemoveAll(at(2), ":") + "00";
    if (rec.Size() >= 4)
        WriteTanitaItem(run, Item("2480", 10, {"体型", ""}, TanitaValue::BodyTypeOrSent), at(4));
    for (const auto& k : kBf220)
        if (k.pos <= rec.Size())
            WriteTanitaItem(run, Item("2480", k.number, k.item), at(k.pos));
    run.HandOver(EmptyFile::HandOver);
}

void TBF210Edit(ParseRun& run)
{
    if (!BeginScaleRecord(run, "00000000"))
        return;
    const TanitaRecord rec(run.Record(0), kQuotesOff);
    const std::size_t positions = rec.Size();
    // Positions are counted from 1.
    auto at = [&](std::size_t pos) { return Trim(rec.Field(pos - 1)); };
    if (positions >= 1)
        run.line.KensaYmd = "20" + RemoveAll(at(1), "/");
    if (positions >= 2)
        run.line.KensaHm = RemoveAll(at(2), ":") + "00";
    const std::string height = positions >= 6 ? at(6) : "";
    const std::string weight = positions >= 7 ? at(7) : "";
    auto usable = [](const std::string& v) { return !v.empty() && IsNumber(v); };
    const bool bmi = positions < 13 && usable(height) && usable(weight);
    const bool standardDue = positions < 14 && usable(height);
    const double standardWeight = RoundOff(Number(height) * Number(height) * 22 / 10000, 1);
    const std::string standard = standardDue ? spirometer::NumberText(standardWeight) : positions >= 14 ? at(14) : "";
    const bool obesity = positions < 15 && usable(weight) && usable(standard);
    // A height or standard weight of zero has no quotient to work out: the measurement cannot be
    // read and is refused whole.
    if ((bmi && Number(height) == 0) || (obesity && Number(standard) == 0)) {
        run.Malformed(run.Record(0), "身長または標準体重が0のTBF-210レコード");
        run.HandOver(EmptyFile::DeleteLoggedAsWritten);
        return;
    }
    // A received number passes through single precision: 65.40 is written 65.4, 170.0 as 170.
    auto single = [](const std::string& v) {
        return IsNumber(v) ? spirometer::NumberText(static_cast<float>(Number(v)), 7) : v;
    };
    // The body type is converted from the text as sent, before the single-precision step: "0.0"
    // is no body type and goes over as the number it is.
    if (positions >= 4)
        WriteTanitaItem(run, Item("1500", 10, {"体型", ""}), single(BodyTypeOrSent(at(4))));
    for (std::size_t pos = 6; pos <= 15 && pos <= positions; ++pos)
        WriteTanitaItem(run, Item("1500", static_cast<int>(pos - 4) * 10, kTbf210[pos - 6]), single(at(pos)));

    auto computed = [&](int number, const Named& n, double value) {
        WriteTanitaItem(run, Item("1500", number, n), spirometer::NumberText(RoundOff(value, 1)));
    };
    if (bmi)
        computed(90, kTbf210[7], Number(weight) / Number(height) / Number(height) * 10000);
    if (standardDue)
        computed(100, kTbf210[8], standardWeight);
    if (obesity)
        computed(110, kTbf210[9], (Number(weight) - Number(standard)) / Number(standard) * 100);
    run.HandOver(EmptyFile::DeleteLoggedAsWritten);
}

} // namespace qz::parsers::bodycomp
