#include "main/patients/kinds/KindTable.h"

namespace qz::patients {
namespace {

constexpr KindRow kKinds[] = {
    {"2", {"txt", "csv"}, false, TextForm::Cp932, ReadKanjaTxt},
};

} // namespace

const KindRow* FindKind(std::string_view kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

} // namespace qz::patients
