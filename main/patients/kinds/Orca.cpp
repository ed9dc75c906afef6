// ORCA reception files: ID, kana name, name, sex word (the English words too), birth date.
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadOrca(const KindFile& file, KindContext& ctx)
{
    ReadCommaLayout(file, ctx, {.id = 0, .kana = 1, .name = 2, .sex = 3, .birth = 4, .englishSex = true});
}

} // namespace qz::patients
