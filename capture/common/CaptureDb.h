#pragma once
// Read-only patient and order look-ups in the results database of the main program.
//
// Usage:
//   if (auto db = CaptureDb::Open(ctx)) {              // logs and gives nullopt when it cannot open
//       PatientInfo p = db->KanjyaInfoGet(id);          // empty texts when there is no such patient
//       std::optional<std::string> order = db->OrderCdGet(ymd, ctx.mcd, id);
//   }                                                    // closed when `db` goes out of scope
// Without the database the reception goes on without the look-up.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"
#include "base/foundation/Sqlite.h"

namespace qz::capture {

struct PatientInfo {
    std::string shimei, shimeiKana, sex, birthYmd;
};

class CaptureDb {
public:
    // <DbPath or BaseFolder>/QZ_Varnet.hvm
    static std::filesystem::path DatabasePath(const CaptureContext& ctx);
    // Opens read-only. A database that cannot be opened is logged
    // ("データベースの取得に失敗しました -- ") and nullopt returned.
    static std::optional<CaptureDb> Open(const CaptureContext& ctx);

    // The patient's name, kana name, sex and birth date, trimmed; all empty when the ID has no row
    // or the query fails (a failure is logged).
    PatientInfo KanjyaInfoGet(std::string_view kanjyaId);
    // ORDERCD of the head row ("0000") of the date, instrument and patient; nullopt when there is
    // none. A query that fails gives "" (as a found row without a code) and is logged.
    std::optional<std::string> OrderCdGet(std::string_view kensaYmd, std::string_view kensaKikiCd,
                                          std::string_view kanjyaId);

private:
    CaptureDb(const CaptureContext& ctx, qz::sql::Database db) : ctx_(&ctx), db_(std::move(db)) {}
    const CaptureContext* ctx_;
    qz::sql::Database db_;
};

} // namespace qz::capture
