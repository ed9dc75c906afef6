// Hitachi patient files: ID, two fields not read, kana name, name, the system's own sex code, birth
// date, two free attributes (KOMOKU07, KOMOKU08), a field not read and a third (KOMOKU15).
#include "main/patients/kinds/FullLayout.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadHitachi(const KindFile& file, KindContext& ctx)
{
    ReadFullLayout(file, ctx, {0, 3, 4, 5, 6, Komoku07_08_15(7, 8, 10), false});
}

} // namespace qz::patients
