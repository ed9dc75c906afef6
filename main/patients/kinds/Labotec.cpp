// Labotec request files: fixed-width records, the patients on the "O1" lines.
// Positions count decoded characters from 1.
#include <algorithm>
#include <chrono>

#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"
#include "main/patients/kinds/KindSteps.h"
#include "main/patients/kinds/KindTable.h"

namespace qz::patients {

namespace {

bool SixDigits(std::string_view s)
{
    if (s.size() != 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "YYYYMMDD" from the era code at 125 and "YYMMDD" at 126-131; "" when they make no date. A
// blank era code means a two-digit western year. The Labotec system's own rule put 00 to 10 in
// 2000 to 2010 and the rest in the 1900s, which makes a child born in 2011 or later a century
// old; a birth year cannot lie ahead of today, so every year up to this year's two digits (never
// fewer than 10) is in the 2000s and only the later ones are in the 1900s.
std::string BirthDate(std::string_view era, std::string_view yymmdd, std::chrono::system_clock::time_point now)
{
    if (!SixDigits(yymmdd)) return "";
    const int yy = (yymmdd[0] - '0') * 10 + (yymmdd[1] - '0');
    if (era.empty() || era == " ") {
        const int pivot = std::max(10, std::stoi(qz::LocalTimeText(now, "%y")));
        return (yy > pivot ? "19" : "20") + std::string(yymmdd);
    }
    static constexpr std::string_view kLetters = "MTSHR";
    if (era.size() != 1 || era[0] < '1' || era[0] > '5') return "";
    std::string western;
    qz::WarekiToSeireki(kLetters.substr(static_cast<std::size_t>(era[0] - '1'), 1), yymmdd.substr(0, 2), western);
    return western.empty() ? "" : western + std::string(yymmdd.substr(2));
}

} // namespace

void ReadLabotec(const KindFile& file, KindContext& ctx)
{
    ForEachLine(file.text, [&](std::string_view line) {
        if (line.substr(0, 2) != "O1") return;
        const std::string id = PatientId(qz::Trim(qz::Mid(line, 17, 12)));
        const std::string name = qz::Trim(qz::Mid(line, 100, 20));
        // A request line without a patient ID gives no patient: it is kept as read.
        if (!qz::db::KanjyaSave(ctx.db, id, name, name, qz::Trim(qz::Mid(line, 120, 1)),
                                BirthDate(qz::Mid(line, 125, 1), qz::Mid(line, 126, 6), ctx.now), ""))
            RefuseLine(ctx, line);
    });
}

} // namespace qz::patients
