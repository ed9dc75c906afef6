#include "main/detail/RecordActions.h"

#include "base/database/Kanjya.h"
#include "main/database/KensaEdit.h"
#include "main/database/Meisyo.h"
#include "main/detail/DetailQueries.h"
#include "main/detail/DetailWindowModel.h"
#include "main/detail/PageAddress.h"
#include "base/foundation/Sqlite.h"

namespace qz::detail {
namespace {
// The popup offers at most nine categories.
constexpr std::size_t kMaxGlucoseCategories = 9;
} // namespace

std::string ItemRowText(const std::string& keyNo, const std::string& code) { return keyNo + "-" + code; }

bool PatientCorrect(qz::sql::Database& db, const std::string& keyNo, const qz::db::HeadPatientEdit& edit)
{
    if (!ReadHeader(db, keyNo, true)) return false;
    qz::db::HeadPatientEdit e = edit;
    e.examiner.clear();
    qz::db::KensaHeadKanjyaSet(db, keyNo, e);
    return true;
}

std::optional<std::pair<std::string, std::string>> SplitItemRowText(const std::string& text)
{
    auto dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    return std::make_pair(text.substr(0, dash), text.substr(dash + 1));
}

RecordActions::RecordActions(qz::sql::Database& db, const DetailSettings& settings, Prompter& prompter,
                             ItemSendFn send, PageOpenFn page)
    : db_(db), settings_(settings), prompter_(prompter), send_(std::move(send)), page_(std::move(page))
{
}

PatientBox RecordActions::PatientOf(const std::string& id)
{
    PatientBox box;
    if (id.empty()) return box;
    box.id = id;
    qz::db::Patient p;
    qz::db::KanjyaGet(db_, id, p);
    box.name = p.name;
    box.kana = p.kana;
    if (!p.sex.empty()) box.sex = SexOption(p.sex);
    if (settings_.animal) {
        std::string animalSex;
        qz::db::KanjyaKomokuGet(db_, id, box.animal, animalSex);
    }
    return box;
}

std::optional<PatientBox> RecordActions::Lookup(const std::string& typedId)
{
    if (TrimText(typedId).empty()) {
        Error("患者IDを入力して下さい。");
        return std::nullopt;
    }
    PatientBox box;
    box.id = typedId;
    try {
        qz::db::Patient p;
        qz::db::KanjyaGet(db_, typedId, p);
        box.name = p.name;
        box.kana = p.kana;
        box.sex = SexOption(p.sex);
    } catch (const qz::sql::SqliteError& e) {
        DbFailed("表示", e);
    }
    return box;
}

void RecordActions::OpenLinkedPage(const std::string& typedId)
{
    std::string id = TrimText(typedId);
    if (id.empty() || !page_) return;
    page_(LinkedPatientPage(id, settings_.qzBaseNew));
}

std::vector<Examiner> RecordActions::GlucoseCategories()
{
    std::vector<Examiner> out;
    if (!settings_.kensaGlu) return out;
    for (const auto& r : qz::db::MeisyoList3(db_)) {
        if (out.size() >= kMaxGlucoseCategories) break;
        out.push_back({r.key, r.name});
    }
    return out;
}

void RecordActions::Glucose(const std::string& keyNo, int entry, const std::string& code, const std::string& renban,
                            const std::vector<Examiner>& categories, const std::function<void()>& refill)
{
    if (!settings_.kensaGlu) return;
    if (code.empty() && renban.empty()) {
        Error("データが選択されていません。");
        return;
    }
    const bool restore = entry == 12;
    if (!restore && (entry < 1 || entry > static_cast<int>(categories.size()))) return;
    int changed = 0;
    try {
        if (restore) {
            for (const auto& cat : categories) {
                if (cat.key != code || renban.empty()) continue;
                qz::db::KensaNameRestore(db_, keyNo, renban);
                ++changed;
            }
        } else {
            const Examiner& cat = categories[static_cast<size_t>(entry - 1)];
            for (const auto& item : settings_.gluItems) {
                if (item != code || renban.empty()) continue;
                // The clicked row itself is relabelled, also when its code occurs twice in the record.
                qz::db::KensaNameSet(db_, keyNo, renban, cat.key, cat.name);
                ++changed;
            }
        }
    } catch (const qz::sql::SqliteError& e) {
        DbFailed("更新", e);
        return;
    }
    if (changed > 0) {
        refill();
        Info(restore ? "初期状態に戻しました。" : "血糖変換を行いました。");
    } else {
        Error(restore ? "初期状態に戻せるデータではありません。" : "血糖変換の対象データではありません。");
    }
}

bool RecordActions::ConfirmSend(std::size_t n)
{
    if (n == 0) {
        Error("選択またはチェックされていません。");
        return false;
    }
    return Confirm(std::to_string(n) + "件のデータを出力します。");
}

int RecordActions::SendItems(const std::string& keyNo, const std::vector<std::string>& codes)
{
    return send_ ? send_(keyNo, codes) : -1;
}

void RecordActions::ReportSend(bool allSucceeded)
{
    if (allSucceeded) prompter_.Message("出力完了しました。", "確認", MsgIcon::Information);
    else Error("出力でエラーが発生しました。");
}

void RecordActions::SendAll(const std::vector<SendCall>& calls)
{
    bool allSucceeded = true;
    for (const auto& [keyNo, codes] : calls)
        if (SendItems(keyNo, codes) != 0) allSucceeded = false;
    ReportSend(allSucceeded);
}

void RecordActions::DbFailed(const char* what, const std::exception& e)
{
    prompter_.Message(std::string("データベースの") + what + "に失敗しました。\n" + e.what(), settings_.msgTitle,
                      MsgIcon::Critical);
}

void RecordActions::Error(const std::string& text) { prompter_.Message(text, settings_.msgTitle, MsgIcon::Error); }
void RecordActions::Info(const std::string& text) { prompter_.Message(text, settings_.msgTitle, MsgIcon::Information); }
bool RecordActions::Confirm(const std::string& text) { return prompter_.Confirm(text, settings_.msgTitle); }

} // namespace qz::detail
