// SECOM patient files: two fields not read, then ID, kana name, name, sex letter, birth date and
// three free attributes (KOMOKU15, KOMOKU07, KOMOKU08). Every file of the folder is one.
#include "main/patients/kinds/FullLayout.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadSecom(const KindFile& file, KindContext& ctx)
{
    ReadFullLayout(file, ctx, {2, 3, 4, 5, 6, Komoku07_08_15(8, 9, 7), true});
}

} // namespace qz::patients
