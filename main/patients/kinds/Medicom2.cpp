// Medicom tab-separated patient files. The named file is tab-separated: field 1 ID (numbers
// only), 2 name, 3 kana name, 4 sex, 5 birth date, 6..12 free attributes (field 9 tells the
// insured person from a dependant). The folder's "*.csv" files are quoted and comma-separated:
// field 0 ID, 1 kana name, 2 name, 3 sex, 4 birth date, 5..9 free attributes. A line takes part
// only when it is 20 characters or longer (and, in a folder file, begins with a quote). The file
// is collected first; of neighbouring lines with the same ID only the last is stored.
#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

#include <array>

namespace qz::patients {
namespace {

struct Record {
    std::string id, name, kana, sex, birth;
    std::array<std::string, 13> komoku{}; // KOMOKU03..KOMOKU15
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where a layout's values stand, and which KOMOKU column (3..15) each free field fills.
struct Layout {
    std::size_t id, name, kana, sex, birth, insured;
    bool otherSexKept;                              // a sex other than 男/女 stored as written
    std::array<std::pair<std::size_t, int>, 6> free; // field, KOMOKU number (kNone ends)
};

constexpr Layout kNamedFile{1, 2, 3, 4, 5, 9, true, {{{6, 10}, {7, 7}, {8, 8}, {10, 5}, {11, 3}, {12, 4}}}};
constexpr Layout kFolderFile{0, 2, 1, 3, 4, kNone, false, {{{5, 7}, {6, 8}, {7, 5}, {8, 3}, {9, 4}, {kNone, 0}}}};

std::string InsuredText(std::string_view text)
{
    if (text.find("被保険者") != std::string_view::npos)
        return "1";
    if (text.find("被扶養者") != std::string_view::npos)
        return "2";
    return {};
}

} // namespace

void ReadMedicom2(const KindFile& file, KindContext& ctx)
{
    const Layout& layout = file.singleFile ? kNamedFile : kFolderFile;
    std::vector<Record> records;
    ForEachLine(file.text, [&](std::string_view line) {
        // A folder file's line without its opening quote is no record line of the layout (its
        // heading); a line too short to be a record is kept as read.
        if (!file.singleFile && (line.empty() || line.front() != '"'))
            return;
        if (qz::Len(line) < 20)
            return RefuseLine(ctx, line);
        std::vector<std::string> f = SplitFields(line, ",\t");
        for (std::string& field : f)
            field = qz::ReplaceAll(field, "　", "");
        auto at = [&](std::size_t n) -> std::string {
            return n < f.size() ? f[n] : std::string();
        };
        Record r;
        r.id = NumericPatientId(at(layout.id)).value_or("");
        r.name = qz::Trim(at(layout.name));
        r.kana = qz::Trim(at(layout.kana));
        const std::string sex = at(layout.sex);
        r.sex = SexKanji(sex);
        if (r.sex.empty() && layout.otherSexKept)
            r.sex = sex;
        r.birth = qz::ReplaceAll(qz::Trim(at(layout.birth)), "/", "");
        if (layout.insured != kNone)
            r.komoku[14 - 3] = InsuredText(qz::Trim(at(layout.insured)));
        for (const auto& [field, column] : layout.free)
            if (field != kNone)
                r.komoku[column - 3] = qz::Trim(at(field));
        // A record whose ID is no number gives no patient: it is kept as read. The runs below
        // count it all the same, as a neighbour with an ID of its own.
        if (r.id.empty()) RefuseLine(ctx, line);
        records.push_back(std::move(r));
    });
    StoreLastOfRuns(records, [](const Record& r) { return r.id; }, [&](const Record& r) {
        qz::db::KanjyaSaveFull(ctx.db, r.id, r.name, r.kana, r.sex, r.birth, r.komoku);
    });
}

} // namespace qz::patients
