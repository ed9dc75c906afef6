// Medicom patient files: UTF-16 text, tab- (or comma-) separated; only a line whose first field
// is empty is a patient. Field 3 ID (numbers only), 4 name, 5 sex (男/女), 6 birth date in era
// notation ("S55.3.15"), 12..15 free attributes; no kana name. The file is collected first; of
// neighbouring lines with the same ID only the last is stored.
#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

#include <array>

namespace qz::patients {
namespace {

struct Record {
    std::string id, name, sex, birth;
    std::array<std::string, 13> komoku{}; // KOMOKU03..KOMOKU15
};

// A month or day part as VB's Format(part, "00") writes it: a number with at least two digits
// (" 3" -> "03", "015" -> "15"); a part that is no number as written.
std::string TwoDigits(std::string_view part) { return qz::FormatNumber(part, "00"); }

// Era letter and year, ".", month, ".", day to "YYYYMMDD"; what the upsert cannot take as eight
// digits leaves the stored birth date alone.
std::string EraBirth(std::string_view field)
{
    const std::vector<std::string> parts = qz::Split(qz::TrimView(field), '.');
    if (parts.size() < 3)
        return {};
    std::string year;
    const std::string& era = parts[0];
    if (!era.empty() && std::string_view("MTSHR").find(era[0]) != std::string_view::npos) {
        std::string eraYear;
        for (char c : era)
            if (c != era[0])
                eraYear += c;
        qz::WarekiToSeireki(std::string_view(&era[0], 1), eraYear, year);
    }
    return year + TwoDigits(parts[1]) + TwoDigits(parts[2]);
}

} // namespace

void ReadMedicom(const KindFile& file, KindContext& ctx)
{
    std::vector<Record> records;
    ForEachLine(file.text, [&](std::string_view line) {
        std::vector<std::string> f = SplitFields(line, ",\t");
        for (std::string& field : f)
            field = qz::ReplaceAll(field, "　", "");
        if (!f[0].empty() || f.size() == 1)
            return;
        auto at = [&](std::size_t n) -> const std::string& {
            static const std::string none;
            return n < f.size() ? f[n] : none;
        };
        Record r;
        r.id = NumericPatientId(at(3)).value_or("");
        r.name = qz::Trim(at(4));
        r.sex = SexKanji(at(5));
        r.birth = EraBirth(at(6));
        r.komoku[2] = qz::Trim(at(12)); // KOMOKU05
        r.komoku[0] = qz::Trim(at(13)); // KOMOKU03
        r.komoku[1] = qz::Trim(at(14)); // KOMOKU04
        r.komoku[6] = qz::Trim(at(15)); // KOMOKU09
        // A record whose ID is no number gives no patient: it is kept as read. The runs below
        // count it all the same, as a neighbour with an ID of its own.
        if (r.id.empty()) RefuseLine(ctx, line);
        records.push_back(std::move(r));
    });
    // No kana name in the file: a new patient gets the record system's one blank, a stored kana
    // name stays as it is (the blank would write over it).
    StoreLastOfRuns(records, [](const Record& r) { return r.id; }, [&](const Record& r) {
        qz::db::Patient stored;
        const bool known = !r.id.empty() && qz::db::KanjyaGet(ctx.db, r.id, stored) == 0;
        qz::db::KanjyaSaveFull(ctx.db, r.id, r.name, known ? "" : " ", r.sex, r.birth, r.komoku);
    });
}

} // namespace qz::patients
