/*
 * Judges one result item against its reference range and gathers the bounds and the flag in a
 * Judgement. KijyunFind gives the index of the master row that the two numeric judgements take;
 * both choose the bounds by sex first and then compare. Urine marks go a separate way, through
 * TeiseiHantei and its item table. Nothing here clears an earlier flag, so every item needs a
 * fresh Judgement.
 */
#include "main/send/values/Judgement.h"

#include <initializer_list>

#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list)
{
    for (auto v : list)
        if (s == v) return true;
    return false;
}

bool IsMale(std::string_view sex) { return OneOf(sex, {"1", "オス", "イヌ", "雄", "犬"}); }
bool IsFemale(std::string_view sex) { return OneOf(sex, {"2", "メス", "雌", "ネコ", "猫"}); }

void BoundsBySex(const TableRow& row, std::string_view sex, bool femaleForUnknown, Judgement& j)
{
    using namespace kijyun;
    if (IsFemale(sex)) {
        // Each bound falls back by itself: male 10 to 20 with female blank to 18 gives 10 to 18.
        j.low = qz::Trim(Cell(row, FemaleFrom)).empty() ? Cell(row, MaleFrom) : Cell(row, FemaleFrom);
        j.high = qz::Trim(Cell(row, FemaleTo)).empty() ? Cell(row, MaleTo) : Cell(row, FemaleTo);
        return;
    }
    j.low = Cell(row, MaleFrom);
    j.high = Cell(row, MaleTo);
    // A sex that is neither male nor female holds the male bounds by now. With the switch on, the
    // female cells replace them even when blank.
    if (!IsMale(sex) && femaleForUnknown) {
        j.low = Cell(row, FemaleFrom);
        j.high = Cell(row, FemaleTo);
    }
}

std::optional<float> Single(std::string_view s)
{
    auto v = ToNumber(s);
    if (!v) return std::nullopt;
    // Numbers that differ only beyond single precision become equal here and raise no flag against
    // each other.
    return static_cast<float>(*v);
}

// Steps shared by both judgements: the flag from the numeric bounds, "H" after "L".
int JudgeNumeric(std::string_view value, Judgement& j)
{
    auto v = Single(value);
    if (!v) return 1;
    // A bound that is no number leaves its side open. Both comparisons are strict: with 10 to 20,
    // the values 10 and 20 get no flag.
    if (auto lo = Single(j.low); lo && *lo > *v) j.flag = "L";
    if (auto hi = Single(j.high); hi && *v > *hi) j.flag = "H";
    return 0;
}

} // namespace

int KijyunFind(const Table& master, std::string_view name, std::string_view instrument)
{
    for (size_t i = 0; i < master.size(); ++i) {
        const auto& row = master[i];
        // A row without a name (an empty line of the file) is no reference range of any item.
        if (Cell(row, kijyun::Name).empty() || Cell(row, kijyun::Name) != name) continue;
        const std::string& inst = Cell(row, kijyun::Instrument);
        // The first fitting row wins, so a row with a blank instrument hides a later row made for
        // this instrument.
        if (qz::Trim(inst).empty() || inst == instrument) return static_cast<int>(i);
    }
    return -1;
}

int KijyunHantei(const TableRow& row, std::string_view sex, std::string_view value, bool femaleForUnknown,
                 Judgement& j)
{
    BoundsBySex(row, sex, femaleForUnknown, j);
    // The full-width signs are dropped before the comparison: "＜5" is judged as 5.
    std::string v = qz::ReplaceAll(qz::ReplaceAll(value, "＜", ""), "＞", "");
    return JudgeNumeric(v, j);
}

int KijyunHantei2(const TableRow& row, std::string& sex, std::string_view value, std::string_view kind,
                  Judgement& j)
{
    if (kind == "C") return 0;
    if (sex == "M" || sex == "O") sex = "1";
    else if (sex == "F") sex = "2";
    BoundsBySex(row, sex, false, j);
    if (kind == "L" || kind == "E" || kind == "U") {
        // These kinds take the upper cell as their one limit. With a limit of 10, the value 10
        // gives "H" for kind "L" but nothing for "E", and 9 gives "L" for "U". A value or limit
        // that is no number still returns 0, unlike the plain numeric judgement.
        auto v = Single(value);
        auto hi = Single(j.high);
        if (!v || !hi) return 0;
        if (kind == "L" && *v >= *hi) j.flag = "H";
        if (kind == "E" && *v > *hi) j.flag = "H";
        if (kind == "U" && *v < *hi) j.flag = "L";
        return 0;
    }
    return JudgeNumeric(value, j);
}

int NyouKomokuKind(const Table& nyouKomoku, std::string_view instrument, std::string_view name)
{
    for (const TableRow& row : nyouKomoku)
        if (Cell(row, 0) == instrument && Cell(row, 1) == name) return Cell(row, 2) == "1" ? 2 : 1;
    return 0;
}

void TeiseiHantei(const Table& nyouKomoku, std::string_view instrument, std::string_view name,
                  std::string_view mark, std::string_view hospCd, Judgement& j)
{
    static const std::initializer_list<std::string_view> positive = {
        "+", "++", "+++", "++++", "+++++", "1+", "2+", "3+", "4+", "5+", "+1", "+2", "+3", "+4", "+5"};
    static const std::initializer_list<std::string_view> doubtful = {"+-", "+/-", "-+", "-/+"};
    switch (NyouKomokuKind(nyouKomoku, instrument, name)) {
    case 1:
        if (OneOf(mark, positive)) j.flag = "H";
        // Doubtful marks count as high for this hospital code and for ordinary items alone; a
        // urobilinogen item keeps its flag on "+-".
        if (hospCd == "3730" && OneOf(mark, doubtful)) j.flag = "H";
        break;
    case 2:
        if (mark == "-") j.flag = "L";
        else if (OneOf(mark, positive)) j.flag = "H";
        break;
    default:
        break;
    }
}

} // namespace qz::send
