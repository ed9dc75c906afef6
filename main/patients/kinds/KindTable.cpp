/*
 * Links a kind's number to the way its files are picked, decoded and read. The table is constant,
 * so a row pointer from FindKind stays valid for the whole run.
 */
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {
namespace {

// A row naming one extension leaves its second pass empty, which ends the list. Kinds 12 and 13
// differ only in number and share one reader.
constexpr KindRow kKinds[] = {
    {"2", {"txt", "csv"}, false, TextForm::Cp932, ReadKanjaTxt},
    {"3", {"txt", "csv"}, false, TextForm::Cp932, ReadFujitsu},
    {"4", {"csv"}, true, TextForm::Cp932, ReadOrca},
    {"5", {"txt", "csv"}, false, TextForm::Cp932, ReadToshiba},
    {"6", {"csv"}, false, TextForm::Utf16, ReadMedicom},
    {"7", {"csv"}, false, TextForm::Cp932, ReadBml},
    {"8", {"csv"}, false, TextForm::Cp932, ReadMedicom2},
    {"9", {"txt"}, true, TextForm::Cp932, ReadDynamics},
    {"10", {"req"}, false, TextForm::Cp932, ReadLabotec},
    {"11", {"*"}, false, TextForm::Cp932, ReadSecom},
    {"12", {"txt"}, false, TextForm::Cp932, ReadAiClinic},
    {"13", {"txt"}, false, TextForm::Cp932, ReadAiClinic},
    {"14", {"xml"}, false, TextForm::Xml, ReadClius},
    {"15", {"csv"}, false, TextForm::Cp932, ReadHitachi},
};

} // namespace

const KindRow* FindKind(std::string_view kind)
{
    // The text must match exactly: "02" finds no row.
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

} // namespace qz::patients
