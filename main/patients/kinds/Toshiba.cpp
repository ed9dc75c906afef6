// Toshiba patient files: ID, name, kana name, birth date, sex word.
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadToshiba(const KindFile& file, KindContext& ctx)
{
    ReadCommaLayout(file, ctx, {.id = 0, .kana = 2, .name = 1, .sex = 4, .birth = 3});
}

} // namespace qz::patients
