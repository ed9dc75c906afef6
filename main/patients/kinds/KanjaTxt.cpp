// kanja.txt: ID, kana name, name, birth date, free attribute (KOMOKU08), sex word; in animal mode
// the sex word goes to KOMOKU01 as written and a seventh field to KOMOKU02. A line of fewer than
// six fields, or one with an empty ID, stores nothing and is refused.
#include "base/database/Kanjya.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadKanjaTxt(const KindFile& file, KindContext& ctx)
{
    ForEachLine(file.text, [&](std::string_view line) {
        const std::vector<std::string> f = SplitFields(line);
        if (f.size() < 6)
            return RefuseLine(ctx, line);
        const std::string id = PatientId(f[0]);
        const std::string sex = SexWord(f[5]);
        const std::string birth = BirthClean(f[3]);
        const bool stored =
            ctx.animal ? qz::db::KanjyaSaveKomoku(ctx.db, id, f[2], f[1], sex, f[5], f.size() > 6 ? f[6] : "", birth)
                       : qz::db::KanjyaSave(ctx.db, id, f[2], f[1], sex, birth, f[4]);
        if (!stored)
            RefuseLine(ctx, line);
    });
}

} // namespace qz::patients
