#pragma once
// Read-only patient and order look-ups in the results database of the main program.
//
// Usage:
//   auto db = CaptureDb::Open(ctx);                      // throws CaptureDbError when it cannot open
//   PatientInfo p = db->KanjyaInfoGet(id);               // empty texts when there is no such patient
//   std::optional<std::string> order = db->OrderCdGet(ymd, ctx.mcd, id);
//                                                        // closed when `db` goes out of scope
// A look-up that cannot be made is no empty answer: a result computed without the patient's data
// (eGFR, ranges by sex) would look like a normal one. The failure ends the parse that asked: it is
// shown and logged, the reception's raw data kept, and nothing is handed over as a result; the
// program waits for the next reception.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"
#include "base/foundation/Sqlite.h"

namespace qz::capture {

struct PatientInfo {
    std::string shimei, shimeiKana, sex, birthYmd;
};

// Why a look-up could not be made ("データベースの取得に失敗しました", or the query's failure).
class CaptureDbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CaptureDb {
public:
    // <DbPath or BaseFolder>/QZ_Varnet.hvm
    static std::filesystem::path DatabasePath(const CaptureContext& ctx);
    // Opens read-only; throws CaptureDbError "データベースの取得に失敗しました" when it cannot (never
    // nullopt: the optional stays for the callers that test it).
    static std::optional<CaptureDb> Open(const CaptureContext& ctx);
    // For a caller that answers without the data (an instrument's name request): the patient, or
    // nullopt when the database cannot be read (logged "データベースの取得に失敗しました -- ").
    static std::optional<PatientInfo> PatientIfReadable(const CaptureContext& ctx, std::string_view kanjyaId);

    // The patient's name, kana name, sex and birth date, trimmed; all empty when the ID has no row.
    // A query that fails throws CaptureDbError.
    PatientInfo KanjyaInfoGet(std::string_view kanjyaId);
    // ORDERCD of the head row ("0000") of the date, instrument and patient; nullopt when there is
    // none. A query that fails throws CaptureDbError (an empty code would file the result under no
    // order as if the order had none).
    std::optional<std::string> OrderCdGet(std::string_view kensaYmd, std::string_view kensaKikiCd,
                                          std::string_view kanjyaId);

private:
    CaptureDb(const CaptureContext& ctx, qz::sql::Database db) : ctx_(&ctx), db_(std::move(db)) {}
    const CaptureContext* ctx_;
    qz::sql::Database db_;
};

} // namespace qz::capture
