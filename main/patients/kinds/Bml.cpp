// BML patient files: ID, kana name, name, a field not read, birth date, sex word.
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadBml(const KindFile& file, KindContext& ctx)
{
    ReadCommaLayout(file, ctx, {.id = 0, .kana = 1, .name = 2, .sex = 5, .birth = 4});
}

} // namespace qz::patients
