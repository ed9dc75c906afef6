#pragma once
// The registry window's store: its 27 checks as rows, the header and patient fields it writes and
// the 84 item lines. The window runs the checks, asks kJdomeStoreQuestion, then stores:
//
//   auto failed = RunHeaderChecks(JdomeStoreChecks(), textOf);
//   if (failed) { show failed->message; focus failed->focus; tabs.setActive(failed->tab); return; }
//   StoreRecord(db, JdomeStoreRequest(keyNo, header, controls, kikiName));   // one transaction
//
// A database failure throws qz::sql::SqliteError with nothing written; the window shows it instead
// of kJdomeStoredText.
#include "main/healthcheck/HeaderChecks.h"
#include "main/healthcheck/HealthRecord.h"
#include "main/jdome/JdomeRecord.h"

#include <span>
#include <string>
#include <string_view>

namespace qz::jdome {

inline constexpr const char* kJdomeTitle = "J-DOME";
inline constexpr const char* kJdomeStoreQuestion = "検査データを更新します";
inline constexpr const char* kJdomeStoredText = "更新完了しました。";
inline constexpr const char* kJdomeNoIdText = "患者IDを入力して下さい。";

// The 27 checks in order; a failure names the tab to make active (0 or 4, -1 none). The consent box
// reads "1" when ticked and "" when not, the sex options "1", "2" or "".
std::span<const qz::healthcheck::HeaderCheck> JdomeStoreChecks();

// The header fields of the window as typed.
struct JdomeHeader {
    std::string kanjyaId, name, kana;
    int sex = 0;              // OpSex member: 1 "男性", 2 "女性", 0 none
    std::string birth;        // TxtBirth
    std::string kensaYmd;     // TxtKensaYmd
};

// What StoreRecord writes for the record `keyNo`: the patient (trimmed ID, name, kana and birth
// date, sex "1" for 男性 else "2", the consultation date as typed, no further patient fields), the
// status left as it is (a sent record's "30" goes back to "20"), and the 84 item lines with the
// controls' values as they stand.
qz::healthcheck::StoreRequest JdomeStoreRequest(std::string keyNo, const JdomeHeader& header,
                                                const JdomeControls& controls, std::string kikiName);

// The age the search shows for the birth-date box (whole years up to `today`, "YYYYMMDD"); 0 when
// the box is no eight-digit date (slashes included).
int JdomeAge(std::string_view birthBox, std::string_view today);

} // namespace qz::jdome
