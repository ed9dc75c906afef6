#pragma once
// The two lines of the health-check result CSV: the institution line (5 fields) and the examinee
// line (366 fields), every field quoted. Building a line reads nothing and cannot fail.
#include <array>
#include <string>

namespace qz::send {

struct Kenshin2Values {
    // Settings of section Kenshin2.
    std::string kikanCd, seikyuKikanName, seikyuName, kenshinKbn, kensaKbn, sibuCd;
    std::string examDate, examEraCode, examEraYear;
    std::string kana, sex, birthDate, birthEraCode, birthEraYear;
    std::string officeSymbol, insuredNumber;
    // Item values 1 to 42 (index 0 and 5 unused), already in their value forms.
    std::array<std::string, 43> items;
};

// Both without their line end.
std::string Kenshin2InstitutionLine(const Kenshin2Values& v);
std::string Kenshin2ExamineeLine(const Kenshin2Values& v);

} // namespace qz::send
