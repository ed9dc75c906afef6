#pragma once
// The comma-separated layouts stored with KanjyaSaveFull: the field of each value, -1 for none.
// Every line is a record and keeps what it has (a short line stores the values it reaches); each
// field is trimmed of blanks; a line without an ID stores nothing.
#include <array>

namespace qz::patients {

struct KindFile;
struct KindContext;

struct FullLayout {
    int id, kana, name, sex, birth;
    std::array<int, 13> komoku;  // the fields of KOMOKU03..KOMOKU15; -1 leaves the column alone
    bool sexLetters;             // exactly "M" or "F" (untrimmed), any other text no sex; else the
                                 // record system's own code, trimmed
};

// The field numbers of KOMOKU07, KOMOKU08 and KOMOKU15, the free columns the record systems fill.
constexpr std::array<int, 13> Komoku07_08_15(int k07, int k08, int k15)
{
    return {-1, -1, -1, -1, k07, k08, -1, -1, -1, -1, -1, -1, k15};
}

void ReadFullLayout(const KindFile& file, KindContext& ctx, const FullLayout& layout);

} // namespace qz::patients
