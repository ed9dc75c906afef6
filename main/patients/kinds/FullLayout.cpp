/*
 * Turns each line into one KanjyaSaveFull call, with the layout saying which field feeds which
 * value. A line the save turns down is kept among the refused lines.
 */
#include "main/patients/kinds/FullLayout.h"

#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

void ReadFullLayout(const KindFile& file, KindContext& ctx, const FullLayout& layout)
{
    ForEachLine(file.text, [&](std::string_view line) {
        const std::vector<std::string> f = SplitFields(line);
        // A field number of -1 and one past the end of a short line both give empty text, so no
        // index needs checking below.
        auto raw = [&](int n) -> std::string_view {
            return n >= 0 && static_cast<std::size_t>(n) < f.size() ? std::string_view(f[static_cast<std::size_t>(n)])
                                                                    : std::string_view();
        };
        auto field = [&](int n) { return qz::Trim(raw(n)); };
        std::string sex = field(layout.sex);
        if (layout.sexLetters) sex = raw(layout.sex) == "M" ? "1" : raw(layout.sex) == "F" ? "2" : "";
        std::array<std::string, 13> komoku;
        // Index k stands for KOMOKU(k+3), so k = 4 fills KOMOKU07.
        for (std::size_t k = 0; k < komoku.size(); ++k) komoku[k] = field(layout.komoku[k]);
        if (!qz::db::KanjyaSaveFull(ctx.db, PatientId(field(layout.id)), field(layout.name), field(layout.kana), sex,
                                    BirthClean(raw(layout.birth)), komoku))
            RefuseLine(ctx, line);
    });
}

} // namespace qz::patients
