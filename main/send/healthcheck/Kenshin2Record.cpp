/*
 * Builds the two CSV lines of one record from a filled Kenshin2Values. The examinee line is laid
 * out in a vector indexed by field number: direct assignments and three tables fill it, and what
 * none of them sets stays an empty field. Joined then quotes the fields and puts commas between
 * them, for both lines.
 */
#include "main/send/healthcheck/Kenshin2Record.h"

#include <vector>

#include "base/foundation/Text.h"
#include "main/send/frame/Escape.h"

namespace qz::send {

namespace {

constexpr int kFields = 366;

// Results written as a flag field ("1" when the item value is given) followed by the value.
struct Pair {
    // The value goes to flagField + 1, so that field must also lie within kFields and be claimed
    // by no other table.
    int flagField;
    int item;
};
constexpr Pair kPairs[] = {
    {22, 1},   {24, 2},   {26, 4},   {28, 3},   {30, 34},  {45, 6},   {47, 7},   {49, 8},   {51, 9},   {59, 14},
    {65, 15},  {74, 16},  {80, 17},  {86, 18},  {92, 19},  {98, 20},  {102, 21}, {106, 22}, {108, 23}, {134, 24},
    {164, 25}, {170, 26}, {174, 27}, {178, 28}, {185, 29}, {189, 30}, {191, 31}, {193, 32}, {195, 33},
};

// Results written as one field, without a flag.
struct Single {
    int field;
    int item;
};
constexpr Single kSingles[] = {
    {20, 35}, {53, 10}, {54, 11}, {55, 12}, {56, 13}, {58, 36}, {73, 37}, {95, 38}, {127, 39}, {169, 40}, {173, 41}, {188, 42},
};

// Fields whose text is the same for every examinee.
struct Constant {
    int field;
    const char* text;
};
constexpr Constant kConstants[] = {
    {14, "00"},  {15, " "},  {21, " "},  {88, " "},  {38, "1"},  {40, "1"},  {42, "1"},  {218, "1"},
    {244, "1"},  {261, "1"}, {263, "1"}, {219, "data未記入"}, {245, "data未記入"}, {253, "data未記入"},
    {297, "注意事項と同様"}, {339, "0"},
};

std::string Digits(const std::string& text, const char* mask) { return qz::FormatNumber(text, mask); }
// Counts on the month standing at position 5 and, in Day, on the day being the last two
// characters, as in 20240315.
std::string Month(const std::string& date) { return Digits(qz::Mid(date, 5, 2), "00"); }
std::string Day(const std::string& date) { return Digits(qz::Right(date, 2), "00"); }

// "3" when the measured waist lies below the line of the examinee's sex (85 men, 90 women).
std::string WaistMark(const std::string& sex, const std::string& waist)
{
    // A waist that is no number leaves the mark empty, as does a sex other than 1 or 2. The limit
    // itself is not below the line: for sex 1, 84.9 gives "3" and 85 gives an empty text.
    if (!qz::IsNumeric(waist)) return {};
    const double w = qz::Val(waist);
    if (sex == "1") return w < 85 ? "3" : "";
    if (sex == "2") return w < 90 ? "3" : "";
    return {};
}

std::string Joined(const std::vector<std::string>& fields, size_t first)
{
    std::string line;
    // Empty fields are written too, since a reader finds each field by its position.
    for (size_t i = first; i < fields.size(); ++i) line += (i == first ? "" : ",") + QuotedCsv(fields[i]);
    return line;
}

} // namespace

std::string Kenshin2InstitutionLine(const Kenshin2Values& v)
{
    // The empty texts hold the third and fifth columns.
    return Joined({v.kikanCd, v.seikyuKikanName, "", v.seikyuName, ""}, 0);
}

std::string Kenshin2ExamineeLine(const Kenshin2Values& v)
{
    // Slot 0 is a spare that lets the indexes equal the field numbers; Joined skips it by starting
    // at 1.
    std::vector<std::string> f(kFields + 1);   // 1-based
    f[1] = v.kikanCd;
    f[2] = v.kenshinKbn;
    f[3] = v.kensaKbn;
    f[4] = v.kana;
    f[5] = v.birthEraCode;
    f[6] = Digits(v.birthEraYear, "00");
    f[7] = Month(v.birthDate);
    f[8] = Day(v.birthDate);
    f[9] = v.sex;
    f[11] = v.sibuCd;
    f[12] = Digits(v.officeSymbol, "00000000");
    f[13] = Digits(v.insuredNumber, "0000000");
    f[16] = v.examEraCode;
    f[17] = Digits(v.examEraYear, "00");
    f[18] = Month(v.examDate);
    f[19] = Day(v.examDate);
    for (const Pair& p : kPairs) {
        const std::string& value = v.items[static_cast<size_t>(p.item)];
        // With {22, 1}, a given item 1 puts "1" in field 22 and its value in field 23; an empty
        // one puts "0" and leaves 23 empty.
        f[static_cast<size_t>(p.flagField)] = value.empty() ? "0" : "1";
        f[static_cast<size_t>(p.flagField) + 1] = value;
    }
    for (const Single& s : kSingles) f[static_cast<size_t>(s.field)] = v.items[static_cast<size_t>(s.item)];
    for (const Constant& c : kConstants) f[static_cast<size_t>(c.field)] = c.text;
    // Item 34 is the waist, which kPairs also writes as it stands to field 31.
    f[295] = WaistMark(v.sex, v.items[34]);
    f[298] = v.seikyuName;
    return Joined(f, 1);
}

} // namespace qz::send
