// AIClinic patient files, which the Wiseman system writes as well: ID, kana name, name, sex letter,
// birth date and three free attributes (KOMOKU07, KOMOKU08, KOMOKU15).
#include "main/patients/kinds/FullLayout.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadAiClinic(const KindFile& file, KindContext& ctx)
{
    ReadFullLayout(file, ctx, {0, 1, 2, 3, 4, Komoku07_08_15(5, 6, 7), true});
}

} // namespace qz::patients
