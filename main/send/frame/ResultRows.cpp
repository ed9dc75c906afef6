/*
 * Reads the header, items, patient and earlier sends of a result through qz::db, each call wrapped
 * in OrNone. A SqliteError becomes the empty answer of that read, so a caller cannot tell a failed
 * read from missing rows.
 */
#include "main/send/frame/ResultRows.h"

#include "main/database/Doujitu.h"
#include "base/foundation/Sqlite.h"

namespace qz::send {

namespace {

// A read that fails gives `fallback`: the writer then reports its "no data" code.
template <typename Read, typename T>
auto OrNone(Read read, T fallback)
{
    // Both returns must deduce to one type, so a caller passes a fallback of exactly the type its
    // read returns. Exceptions other than SqliteError pass through.
    try {
        return read();
    } catch (const qz::sql::SqliteError&) {
        return fallback;
    }
}

} // namespace

std::optional<ResultHeader> ReadHeader(qz::sql::Database& db, std::string_view keyNo)
{
    return OrNone([&] { return qz::db::KensaHeadRead(db, keyNo); }, std::optional<ResultHeader>());
}

std::vector<ResultItem> ReadItems(qz::sql::Database& db, std::string_view keyNo)
{
    return OrNone([&] { return qz::db::KensaBodyRead(db, keyNo); }, std::vector<ResultItem>());
}

Patient ReadPatient(qz::sql::Database& db, std::string_view patientId)
{
    return OrNone(
        [&] {
            // Filled inside the read, so a failure partway drops the half-filled patient and gives
            // an empty one.
            Patient p;
            qz::db::KanjyaGet(db, patientId, p);
            return p;
        },
        Patient());
}

std::vector<std::string> ReadPatientDayKeys(qz::sql::Database& db, std::string_view patientId,
                                            std::string_view date)
{
    return OrNone([&] { return qz::db::KensaKeysOfDay(db, patientId, date); }, std::vector<std::string>());
}

int CountEarlierSent(qz::sql::Database& db, std::string_view patientId, std::string_view date, std::string_view keyNo,
                     std::string_view instrument, std::string_view time)
{
    // A failed count gives 0, the same as no earlier send.
    return OrNone([&] { return qz::db::DoujituCheck(db, patientId, date, keyNo, instrument, time); }, 0);
}

int CountEarlierSameDay(qz::sql::Database& db, std::string_view patientId, std::string_view date,
                        std::string_view keyNo, std::string_view instrument, std::string_view time,
                        std::string_view itemCode)
{
    return OrNone([&] { return qz::db::DoujituCheckOther(db, patientId, date, keyNo, instrument, time, itemCode); }, 0);
}

} // namespace qz::send
