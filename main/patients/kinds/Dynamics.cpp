// Dynamics patient files: ID, name, kana name, sex word, birth date.
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadDynamics(const KindFile& file, KindContext& ctx)
{
    ReadCommaLayout(file, ctx, {.id = 0, .kana = 2, .name = 1, .sex = 3, .birth = 4});
}

} // namespace qz::patients
