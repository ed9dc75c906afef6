#include "capture/common/CaptureDb.h"

#include "base/database/PatientId.h"

#include <system_error>

#include "capture/common/CaptureLog.h"
#include "base/foundation/Text.h"

namespace fs = std::filesystem;

namespace qz::capture {

fs::path CaptureDb::DatabasePath(const CaptureContext& ctx) {
    return fs::path(ctx.dbPath.empty() ? ctx.baseFolder : ctx.dbPath) / "QZ_Varnet.hvm";
}

namespace {
const char* const kOpenFailed = "データベースの取得に失敗しました";
}

std::optional<CaptureDb> CaptureDb::Open(const CaptureContext& ctx) {
    const fs::path path = DatabasePath(ctx);
    std::error_code ec;
    // Read-only open of a missing file would fail anyway; test first so no file is created.
    if (!fs::is_regular_file(path, ec)) throw CaptureDbError(kOpenFailed);
    try {
        qz::sql::Database db(path, qz::sql::OpenMode::ReadOnly);
        return CaptureDb(ctx, std::move(db));
    } catch (const std::exception&) {
        throw CaptureDbError(kOpenFailed);
    }
}

std::optional<PatientInfo> CaptureDb::PatientIfReadable(const CaptureContext& ctx, std::string_view kanjyaId) {
    try {
        return Open(ctx)->KanjyaInfoGet(kanjyaId);
    } catch (const CaptureDbError& e) {
        LogMessage(ctx, std::string(e.what()) + " -- ");
        return std::nullopt;
    }
}

PatientInfo CaptureDb::KanjyaInfoGet(std::string_view kanjyaId) {
    PatientInfo p;
    try {
        qz::sql::Statement st(db_, "SELECT SHIMEI, SHIMEIKANA, SEX, BIRTHYMD FROM T_KANJYA WHERE KANJYAID = ?1");
        st.bind(1, kanjyaId);
        if (st.step()) {
            p.shimei = qz::Trim(st.text(0));
            p.shimeiKana = qz::Trim(st.text(1));
            p.sex = qz::Trim(st.text(2));
            p.birthYmd = qz::Trim(st.text(3));
        }
    } catch (const std::exception& e) {
        throw CaptureDbError(std::string("患者情報取得エラー：") + e.what());
    }
    return p;
}

std::optional<std::string> CaptureDb::OrderCdGet(std::string_view kensaYmd, std::string_view kensaKikiCd,
                                                 std::string_view kanjyaId) {
    try {
        // The health-check orders keep the patient ID as the order file gave it ("00123"), while
        // a result carries a numeric ID in its number form ("123"): both meet in the number form.
        // A row of the very ID wins over the first that matches only in number form.
        qz::sql::Statement st(db_,
                              "SELECT ORDERCD, KANJYAID FROM T_ORDER WHERE KENSAYMD = ?1 AND RENBAN = '0000' "
                              "AND KENSAKIKICD = ?2 ORDER BY rowid");
        st.bindAll(kensaYmd, kensaKikiCd);
        const std::string id = qz::db::PatientIdNumberForm(kanjyaId);
        std::optional<std::string> numberForm;
        while (st.step()) {
            const std::string stored = st.text(1);
            if (stored == kanjyaId)
                return qz::Trim(st.text(0));
            if (!numberForm && !stored.empty() && qz::db::PatientIdNumberForm(stored) == id)
                numberForm = qz::Trim(st.text(0));
        }
        return numberForm;
    } catch (const std::exception& e) {
        throw CaptureDbError(std::string("オーダ取得エラー：") + e.what());
    }
}

} // namespace qz::capture
