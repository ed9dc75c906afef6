/*
 * Finds, numbers and writes the rows of T_KENSAHEAD. A caller first obtains a key from one of the
 * look-ups, which return either an open header's key or, in most cases, a fresh one from KeyNoNew,
 * and then passes that key to a store. The stores build a list of column and value pairs, add the
 * patient's name, kana and sex, and write the row inside a WriteScope. A column left out of that
 * list keeps its stored value on an update, which is how order data survives the arrival of a
 * result. Nothing is remembered here between calls; the only outside state changed is the caller's
 * data, patient ID and rack table.
 */
#include "base/database/KensaHead.h"

#include "base/database/DbClock.h"
#include "base/database/DbDetail.h"
#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

#include <cmath>
#include <optional>

namespace qz::db {
namespace {

using detail::ColumnValues;
using qz::sql::Statement;

// Largest number that fits the eight digits of a key; KeyNoNew refuses to go past it.
constexpr std::int64_t kLastKey = 99999999;
// Open headers: STATUS not above "40" as text; an empty status is not open.
constexpr const char* kOpen = " AND STATUS <= '40' AND STATUS <> ''";

// Look-ups answer keys in eight digits even for a key stored without its leading zeros.
std::string AsKey8(const std::string& key)
{
    // A negative value marks text that is not a plain number; such a key is returned unchanged.
    // For example "57" becomes "00000057".
    std::int64_t v = detail::DigitsValue(key);
    return v >= 0 ? detail::Key8(v) : key;
}

// Expects a statement whose parameters are already bound and whose first column is KEYNO. The
// empty optional lets each caller choose what "no open header" means: a new key, or empty text in
// KeyNoGetToday.
std::optional<std::string> FirstKey(Statement& st)
{
    if (st.step())
        return AsKey8(st.text(0));
    return std::nullopt;
}

// For these order links KensaHeadSave takes the order number and the patient ID from the context
// instead of from the received line.
bool IsOrderLinkWithLookup(std::string_view orderPt)
{
    return orderPt == "8" || orderPt == "10" || orderPt == "11";
}

// Appends the patient's columns to the list. With an empty ID the look-up is skipped and the
// values of a default Patient are written, so that an updated header does not keep the name of an
// earlier patient.
void PatientColumns(Database& db, const std::string& lookupId, ColumnValues& cols)
{
    Patient p;
    if (!lookupId.empty())
        KanjyaGetEitherForm(db, lookupId, p);
    cols.emplace_back("SHIMEI", p.name);
    cols.emplace_back("SHIMEIKANA", p.kana);
    cols.emplace_back("SEX", p.sex);
}

// KEYNO goes into the column list only for an insert; for an update it is the condition. The
// caller must have settled isNew for this very key, and holds the WriteScope that covers the
// write.
void StoreHeader(Database& db, std::string_view keyNo, bool isNew, ColumnValues& cols)
{
    if (isNew) {
        cols.insert(cols.begin(), {"KEYNO", std::string(keyNo)});
        detail::InsertRow(db, "T_KENSAHEAD", cols);
    } else {
        detail::UpdateWhere(db, "T_KENSAHEAD", cols, "KEYNO = ?", {keyNo});
    }
}

} // namespace

// Takes the larger of the highest stored key and the mark in T_KEYNOLAST, plus one. With
// "00000041" as the last header and a mark of "00000057" the answer is "00000058", so the numbers
// of removed records between them are not reused.
std::string KeyNoNew(Database& db)
{
    std::int64_t top = 0;
    {
        auto stLease = db.cached("SELECT KEYNO FROM T_KENSAHEAD ORDER BY KEYNO DESC LIMIT 1");
        qz::sql::Statement& st = *stLease;
        if (st.step())
            top = std::max<std::int64_t>(0, detail::DigitsValue(st.text(0)));
    }
    // A file whose schema was not brought up to date yet has no high-water mark to honour.
    if (db.tableExists("T_KEYNOLAST")) {
        auto stLease = db.cached("SELECT KEYNO FROM T_KEYNOLAST WHERE ID = 1");
        qz::sql::Statement& st = *stLease;
        if (st.step())
            top = std::max(top, detail::DigitsValue(st.text(0)));
    }
    // Tested before adding one: 99999998 still yields "99999999", while 99999999 throws instead of
    // giving a nine-digit key.
    if (top >= kLastKey)
        throw qz::sql::SqliteError("record keys used up (99999999 reached)", 0);
    return detail::Key8(top + 1);
}

// Sorting by STATUS first prefers a header that is still waiting: an ordered one ("0") is taken
// before an examined one ("20"), even when its key is higher. A result thus lands on its order.
std::string KeyNoGet(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd)
{
    auto stLease = db.cached(std::string("SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2"
                                 " AND KENSAKIKICD = ?3") + kOpen + " ORDER BY STATUS, KEYNO LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd);
    if (auto k = FirstKey(st))
        return *k;
    return KeyNoNew(db);
}

// Unlike KeyNoGet, STATUS only filters here and does not sort: key "00000012" with status "20"
// wins over "00000015" with status "0".
std::string KeyNoGetKomoku04B(Database& db, std::string_view kanjyaId, std::string_view ymd,
                              std::string_view kikiCd, std::string_view komoku04)
{
    auto stLease = db.cached(std::string("SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2"
                                 " AND KENSAKIKICD = ?3 AND KOMOKU04 = ?4") + kOpen + " ORDER BY KEYNO LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd, komoku04);
    if (auto k = FirstKey(st))
        return *k;
    return KeyNoNew(db);
}

std::string KeyNoGetKomoku04(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view komoku04, std::string_view /*mode*/)
{
    return KeyNoGetKomoku04B(db, kanjyaId, ymd, kikiCd, komoku04);
}

// Matches the rack number and position that KensaHeadSave stores from fields 26 and 27, so the
// same patient's samples in different rack places get separate records.
std::string KeyNoGetKomoku10(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view rackNo, std::string_view rackPos)
{
    auto stLease = db.cached(std::string("SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2"
                                 " AND KENSAKIKICD = ?3 AND KOMOKU10 = ?4 AND KOMOKU11 = ?5") +
                         kOpen + " ORDER BY KEYNO LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd, rackNo, rackPos);
    if (auto k = FirstKey(st))
        return *k;
    return KeyNoNew(db);
}

// Takes the instrument before the patient, the reverse of the other look-ups; both are string
// views, so swapped arguments would compile and simply find nothing. It never makes up a new key.
std::string KeyNoGetToday(Database& db, std::string_view kikiCd, std::string_view kanjyaId)
{
    auto stLease = db.cached(std::string("SELECT KEYNO FROM T_KENSAHEAD WHERE KENSAKIKICD = ?1 AND KENSAYMD = ?2"
                                 " AND KANJYAID = ?3") + kOpen + " LIMIT 1");
    qz::sql::Statement& st = *stLease;
    st.bindAll(kikiCd, TodayYmd(), kanjyaId);
    return FirstKey(st).value_or(std::string());
}

std::string KensaKikiCDGet(Database& db, std::string_view keyNo)
{
    auto stLease = db.cached("SELECT KENSAKIKICD FROM T_KENSAHEAD WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    return st.step() ? st.text(0) : std::string();
}

HeadBrief KensaHeadGet(Database& db, std::string_view keyNo)
{
    HeadBrief b;
    auto stLease = db.cached("SELECT KANJYAID, KENSAYMD, KENSAKIKICD, KENSAHM, KOMOKU09 FROM T_KENSAHEAD WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    if (st.step())
        b = HeadBrief{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
    return b;
}

std::string KensaKeyGetEntry(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view examNo)
{
    // Without this test an empty ID or date would match headers stored with those columns blank,
    // such as the ones KensaHeadEmpty writes without a patient.
    if (kanjyaId.empty() || ymd.empty())
        return {};
    // The sign is stripped only to judge the number; the comparison below binds examNo as it was
    // given. So "-1" and "1" both drop the condition, while "2" asks for KOMOKU08 = "2".
    std::string_view digits = examNo;
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    std::int64_t n = detail::DigitsValue(digits);
    bool byCount = n >= 0 && n != 1;  // -1 and 1 mean "any"; empty or non-numeric adds nothing
    std::string sql = "SELECT KEYNO, DELETEFLG FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2"
                      " AND KENSAKIKICD = ?3";
    if (byCount)
        sql += " AND KOMOKU08 = ?4";
    sql += " ORDER BY rowid";
    auto stLease = db.cached(sql);
    qz::sql::Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd);
    if (byCount)
        st.bind(4, examNo);
    std::string result;
    // Runs through all rows instead of stopping at the first, since each live match replaces the
    // one before it. An empty DELETEFLG counts as live, like "0".
    while (st.step()) {
        std::string flag = st.text(1);
        if (flag.empty() || flag == "0")
            result = st.text(0);
    }
    return result;
}

bool KensaHeadKeyGet(Database& db, std::string_view keyNo, HeadKeyInfo& out)
{
    if (keyNo.empty())
        return false;
    auto stLease = db.cached("SELECT KOMOKU04, KENSAKIKICD, KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?1");
    qz::sql::Statement& st = *stLease;
    st.bind(1, keyNo);
    if (!st.step())
        return false;
    out = HeadKeyInfo{st.text(0), st.text(1), st.text(2)};
    return true;
}

std::string HospitalNameGet(Database& db, std::string_view /*siteCode*/)
{
    auto stLease = db.cached("SELECT HOSPITAL FROM T_HOSPITAL WHERE HCD = 10");
    qz::sql::Statement& st = *stLease;
    return st.step() ? st.text(0) : std::string();
}

// Whether the key exists is read inside the same scope as the write, and decides between insert
// and update. KOMOKU07 and KOMOKU09, which KensaHeadSaveOrder fills, are not in the list, so a
// result stored over an order keeps its link number and barcode.
void KensaHeadSave(Database& db, std::string_view keyNo, JyusinData& data, std::string_view letter,
                   const HeadSaveContext& ctx)
{
    detail::WriteScope scope(db);
    bool isNew = true;
    std::string storedKomoku04;
    {
        auto stLease = db.cached("SELECT KOMOKU04 FROM T_KENSAHEAD WHERE KEYNO = ?1");
        qz::sql::Statement& st = *stLease;
        st.bind(1, keyNo);
        if (st.step()) {
            isNew = false;
            storedKomoku04 = st.text(0);
        }
    }
    if (data.at(0, 1).empty())
        data.set(0, 1, "000000");

    ColumnValues cols{
        {"KENSAKIKICD", data.at(0, 4)}, {"KENSAKIKINAME", data.at(0, 5)}, {"KENSAYMD", data.at(0, 0)},
        {"KENSAHM", data.at(0, 1)},     {"KENTAINO", data.at(0, 6)},      {"GAZOUFILE", data.at(0, 16)},
        {"KOMOKU01", data.at(0, 17)},   {"KOMOKU02", data.at(0, 19)},
    };
    // A later file of an instrument-2360 sample keeps the letter of its first one.
    if (data.at(0, 4) != "2360" || isNew)
        cols.emplace_back("KOMOKU03", std::string(letter));
    // An order link always writes the number found for the file. Otherwise field 2 is used only
    // while no number is stored, so a later file cannot replace the reception number already on
    // the header.
    const bool orderLink = IsOrderLinkWithLookup(ctx.orderPt);
    if (orderLink)
        cols.emplace_back("KOMOKU04", ctx.orderFoundNo);
    else if (storedKomoku04.empty())
        cols.emplace_back("KOMOKU04", data.at(0, 2));

    // Two forms are carried along: id serves the patient look-up, stored goes into KANJYAID.
    std::string id = orderLink ? ctx.orderFoundKanjyaId : data.at(0, 3);
    std::string stored = id.empty() ? std::string() : PatientIdNumberForm(id);
    int consumed = -1;
    if (ctx.idEntry == "4") {
        const std::string& pos = data.at(0, 25);
        if (qz::IsNumeric(pos)) {
            // The position's whole part (" 3", "+3" and "3.0" are position 3); one outside the
            // table, "-1" included, leaves the file's own ID.
            const double whole = std::trunc(qz::Val(pos));
            if (whole >= 0 && whole <= 20) {
                // The range test above matches the 21 entries of the table and must come before
                // this cast. "3.7" gives entry 3. A blank entry, or no table at all, still
                // replaces the file's ID, so the header is then stored without a patient.
                const auto p = static_cast<std::size_t>(whole);
                id = ctx.rack ? ctx.rack->ids[p] : std::string();
                stored = id;
                consumed = static_cast<int>(p);
            }
        } else {
            // A position that is not a number, in rack mode, gives the patient ID "0" rather than
            // the ID in the file.
            id = stored = "0";
        }
    }
    cols.emplace_back("KANJYAID", stored);
    PatientColumns(db, id, cols);
    cols.insert(cols.end(), {{"STATUS", status::Examined}, {"TOROKUYMD", NowStamp()}, {"HENKOYMD", ""},
                             {"ERRMSG", ""}, {"DELETEFLG", "0"}, {"KOMOKU10", data.at(0, 26)},
                             {"KOMOKU11", data.at(0, 27)}});
    StoreHeader(db, keyNo, isNew, cols);
    scope.commit();

    // Done last, because a store that throws must leave the typed ID in place for the next
    // attempt. The callback is optional and is told the index after the entry has been emptied.
    if (consumed >= 0 && ctx.rack) {
        ctx.rack->ids[static_cast<std::size_t>(consumed)].clear();
        if (ctx.rack->cleared)
            ctx.rack->cleared(consumed);
    }
}

// Inserts directly, with no check for an existing row, so keyNo must be new. Status "99" sorts
// above "40" as text, which keeps the key look-ups for open headers from ever choosing this
// record.
void KensaHeadEmpty(Database& db, std::string_view keyNo, std::string_view kikiCd, std::string_view kikiName,
                    std::string_view errText)
{
    ColumnValues cols{{"KEYNO", std::string(keyNo)}, {"KENSAKIKICD", std::string(kikiCd)},
                      {"KENSAKIKINAME", std::string(kikiName)}, {"KENSAYMD", TodayYmd()},
                      {"KENSAHM", NowHms()}, {"KANJYAID", ""}, {"SHIMEI", ""}, {"SHIMEIKANA", ""}, {"SEX", ""},
                      {"STATUS", status::ErrorFile}, {"TOROKUYMD", NowStamp()}, {"HENKOYMD", ""},
                      {"DELETEFLG", "0"}};
    // With no error text the column is left out of the insert altogether rather than written as
    // empty.
    if (!errText.empty())
        cols.emplace_back("ERRMSG", std::string(errText));
    detail::WriteScope scope(db);
    detail::InsertRow(db, "T_KENSAHEAD", cols);
    scope.commit();
}

// An existing header is reset to status "0" with its time, sample and image columns blanked, so
// the key should belong to a record whose result may be overwritten.
bool KensaHeadSaveOrder(Database& db, std::string_view keyNo, std::string_view orderNo, std::string& kanjyaId,
                        std::string_view ymd, std::string_view kikiCd, std::string_view kikiName,
                        std::string_view linkNo, std::string_view barcode)
{
    detail::WriteScope scope(db);
    bool isNew = true;
    {
        auto stLease = db.cached("SELECT 1 FROM T_KENSAHEAD WHERE KEYNO = ?1");
        qz::sql::Statement& st = *stLease;
        st.bind(1, keyNo);
        isNew = !st.step();
    }
    std::string id = kanjyaId.empty() ? std::string() : PatientIdNumberForm(kanjyaId);
    ColumnValues cols{{"KENSAKIKICD", std::string(kikiCd)}, {"KENSAKIKINAME", std::string(kikiName)},
                      {"KENSAYMD", std::string(ymd)}, {"KENSAHM", "000000"}, {"KENTAINO", ""}, {"GAZOUFILE", ""},
                      {"KOMOKU01", ""}, {"KOMOKU02", ""}, {"KOMOKU03", ""}, {"KOMOKU04", std::string(orderNo)},
                      {"KOMOKU07", std::string(linkNo)}, {"KOMOKU09", std::string(barcode)}, {"KANJYAID", id}};
    PatientColumns(db, id, cols);
    cols.insert(cols.end(), {{"STATUS", status::Ordered}, {"TOROKUYMD", NowStamp()}, {"HENKOYMD", ""},
                             {"ERRMSG", ""}, {"DELETEFLG", "0"}});
    StoreHeader(db, keyNo, isNew, cols);
    scope.commit();
    // Assigned only after the commit, so a failing store leaves the caller's ID as it was.
    kanjyaId = id;
    return isNew;
}

// Passes isNew as true without looking, so the key has to be one with no header yet. The patient
// is looked up by the ID as entered, while KANJYAID receives its number form.
void KensaHeadSaveEntry(Database& db, std::string_view keyNo, JyusinData& data)
{
    if (data.at(0, 1).empty())
        data.set(0, 1, "000000");
    const std::string& id = data.at(0, 3);
    ColumnValues cols{{"KENSAKIKICD", data.at(0, 4)}, {"KENSAKIKINAME", data.at(0, 5)},
                      {"KENSAYMD", data.at(0, 0)},    {"KENSAHM", data.at(0, 1)},
                      {"KENTAINO", data.at(0, 6)},    {"GAZOUFILE", ""},
                      {"KOMOKU01", ""}, {"KOMOKU02", ""}, {"KOMOKU03", ""},
                      {"KANJYAID", id.empty() ? std::string() : PatientIdNumberForm(id)}};
    detail::WriteScope scope(db);
    PatientColumns(db, id, cols);
    cols.insert(cols.end(), {{"STATUS", status::Examined}, {"TOROKUYMD", NowStamp()}, {"HENKOYMD", ""},
                             {"ERRMSG", ""}, {"DELETEFLG", "0"}});
    StoreHeader(db, keyNo, true, cols);
    scope.commit();
}

// Moves an order from "0" to "20" without touching the patient or TOROKUYMD; only HENKOYMD records
// the change.
void KensaHeadTimeSet(Database& db, std::string_view keyNo, std::string_view hms)
{
    detail::WriteScope scope(db);
    detail::UpdateWhere(db, "T_KENSAHEAD",
                        {{"KENSAHM", std::string(hms)}, {"STATUS", status::Examined}, {"HENKOYMD", NowStamp()}},
                        "KEYNO = ?", {keyNo});
    scope.commit();
}

} // namespace qz::db
