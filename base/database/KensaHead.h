#pragma once
// Result headers (T_KENSAHEAD): record keys, look-ups by patient/date/instrument, the header
// stores of the result import, of orders and of manual entry, and reads of single headers.
//
// Every routine works on the caller's connection and throws qz::sql::SqliteError when the
// database fails, so that the result import keeps its file and tries again at the next tick
// instead of storing half a record or a record under an empty key. Writers are atomic on their
// own; inside the caller's qz::sql::Transaction they join it (see ResultStore.h for the header
// and its items in one transaction).
#include "base/database/JyusinData.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// Status codes of T_KENSAHEAD.STATUS. A header is open while its STATUS, compared as text, is
// not above "40".
namespace status {
inline constexpr const char* Ordered = "0";
inline constexpr const char* InProgress = "10";
inline constexpr const char* Examined = "20";
inline constexpr const char* Sent = "30";
inline constexpr const char* SendError = "35";
inline constexpr const char* Refused = "90";
inline constexpr const char* Deleted = "98";
inline constexpr const char* ErrorFile = "99";
} // namespace status

// ---- keys and look-ups ----------------------------------------------------------------------

// The next free key, eight digits ("00000001" for an empty table). Not reserved: two calls
// without an insert between them give the same key. Keys of purged records are never given
// again. Throws when the keys are used up ("99999999").
std::string KeyNoNew(Database& db);
// Key of the open header of patient, date and instrument, ordered by STATUS then KEYNO as
// text; a new key when there is none.
std::string KeyNoGet(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd);
// The same conditions plus KOMOKU04 = reception number, ordered by KEYNO; a new key when none.
// `mode` is passed as "2" by every caller and takes no part.
std::string KeyNoGetKomoku04(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view komoku04, std::string_view mode);
std::string KeyNoGetKomoku04B(Database& db, std::string_view kanjyaId, std::string_view ymd,
                              std::string_view kikiCd, std::string_view komoku04);
// The same conditions plus KOMOKU10/KOMOKU11 = rack number/position (instrument 2360).
std::string KeyNoGetKomoku10(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view rackNo, std::string_view rackPos);
// Key of an open header of today for instrument and patient; empty text when there is none.
std::string KeyNoGetToday(Database& db, std::string_view kikiCd, std::string_view kanjyaId);

// KENSAKIKICD of the header; empty when there is none.
std::string KensaKikiCDGet(Database& db, std::string_view keyNo);

struct HeadBrief {
    std::string kanjyaId;   // KANJYAID
    std::string kensaYmd;   // KENSAYMD
    std::string kikiCd;     // KENSAKIKICD
    std::string kensaHm;    // KENSAHM
    std::string barcode;    // KOMOKU09
};
// The five columns of the header of `keyNo`; all empty when there is none.
HeadBrief KensaHeadGet(Database& db, std::string_view keyNo);

// Manual-entry header of patient, date and instrument ("9998"); when `examNo` read as a number
// is neither -1 nor 1, KOMOKU08 must equal it. Deleted headers never count; the last live match
// wins. Empty when the patient ID or date is empty or nothing matches.
std::string KensaKeyGetEntry(Database& db, std::string_view kanjyaId, std::string_view ymd,
                             std::string_view kikiCd, std::string_view examNo);

struct HeadKeyInfo {
    std::string entryKey;  // KOMOKU04
    std::string kikiCd;    // KENSAKIKICD
    std::string kanjyaId;  // KANJYAID
};
// Sets the three outputs from the header of `keyNo`; leaves them as they were when the key is
// empty or has no header. Returns true when a header was read.
bool KensaHeadKeyGet(Database& db, std::string_view keyNo, HeadKeyInfo& out);

// HOSPITAL of the clinic's T_HOSPITAL row (HCD = 10, the only row ever read); empty when none.
std::string HospitalNameGet(Database& db, std::string_view siteCode = "10");

// ---- header stores --------------------------------------------------------------------------

// Rack-window entries: patient IDs typed per rack position (entries 0 to 20, positions 1 to 10
// have boxes). `cleared(p)` is told when entry p was consumed, so the window can empty its
// patient-ID box and name label.
struct RackTable {
    std::array<std::string, 21> ids;
    std::function<void(int position)> cleared;
};

// What KensaHeadSave needs of the slot and of the import run.
struct HeadSaveContext {
    std::string orderPt;             // MC_OrderPT of the slot ("" for slot 0)
    std::string idEntry;             // MC_IDEntry of the slot
    std::string orderFoundNo;        // order number found for this file (order links 8, 10, 11)
    std::string orderFoundKanjyaId;  // that order's patient ID
    RackTable* rack = nullptr;       // rack mode ("4"): the rack window's entries
};

// Stores the header of `keyNo` from line 0 of `data` (new row, or the existing row overwritten
// column by column). An empty time (field 1) becomes "000000" in `data` too. A consumed rack
// entry is emptied in ctx.rack after the store succeeded.
void KensaHeadSave(Database& db, std::string_view keyNo, JyusinData& data, std::string_view letter,
                   const HeadSaveContext& ctx);
// Inserts the status "99" header of a result file that held an error line.
void KensaHeadEmpty(Database& db, std::string_view keyNo, std::string_view kikiCd, std::string_view kikiName,
                    std::string_view errText);
// Stores the header of an order (status "0"). A plain-number patient ID is replaced in the
// caller's variable by its number form. Returns true when the header was new: the caller then
// prints the order label when BarCode_BarOrderOut is "1".
bool KensaHeadSaveOrder(Database& db, std::string_view keyNo, std::string_view orderNo, std::string& kanjyaId,
                        std::string_view ymd, std::string_view kikiCd, std::string_view kikiName,
                        std::string_view linkNo, std::string_view barcode);
// Inserts a manual-entry header from line 0 of `data` (status "20").
void KensaHeadSaveEntry(Database& db, std::string_view keyNo, JyusinData& data);
// Sets the time of an existing header, STATUS "20" and the change stamp.
void KensaHeadTimeSet(Database& db, std::string_view keyNo, std::string_view hms);

} // namespace qz::db
