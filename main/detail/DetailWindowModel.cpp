#include "main/detail/DetailWindowModel.h"

#include "main/database/Kanjya.h"
#include "main/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/database/Meisyo.h"
#include "main/detail/PageAddress.h"
#include "main/foundation/Settings.h"
#include "main/foundation/Sqlite.h"

#include <cstdlib>

namespace qz::detail {
namespace {

constexpr const char* kConfirmTitle = "確認";
// The popup offers at most nine categories.
constexpr std::size_t kMaxGlucoseCategories = 9;

std::vector<Examiner> ToExaminers(const std::vector<qz::db::MeisyoEntry>& rows, std::size_t limit)
{
    std::vector<Examiner> out;
    for (const auto& r : rows) {
        if (out.size() >= limit) break;
        out.push_back({r.key, r.name});
    }
    return out;
}

} // namespace

DetailSettings ReadDetailSettings(const qz::Settings& s)
{
    DetailSettings d;
    d.showDeleted = ShowDeleted(s.Get("User", "DeleteDisp"));
    d.animal = s.Get("User", "Animal") == "1";
    d.kensaGlu = s.Get("User", "KensaGlu") == "1";
    d.qzBaseButton = s.Get("QZ_Base", "Output") == "1";
    d.qzBaseNew = s.Get("User", "QZBaseNew") == "1";
    for (const char* section : {"TOSHIBA", "HITACHI", "YUYAMA", "RACCO"})
        if (s.Get(section, "Order") == "1") d.orderRow = true;
    d.dispPos = s.Get("User", "DispPos") == "1";
    d.dispX = std::atoi(s.Get("User", "DispX").c_str());
    d.dispY = std::atoi(s.Get("User", "DispY").c_str());
    for (int n = 1; n <= 10; ++n) {
        std::string mc = "MC" + std::to_string(n);
        d.slots.push_back({s.Get(mc, "Mcd"), s.Get(mc, "AddEntry"), s.Get(mc, "AddName"), s.Get(mc, "AddEntry2"),
                           s.Get(mc, "AddName2")});
        if (s.Get(mc, "OrderPT") == "8") d.orderRow = true;
    }
    return d;
}

DetailWindowModel::DetailWindowModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter,
                                     ItemSendFn send, PageOpenFn page)
    : db_(db), settings_(std::move(settings)), prompter_(prompter), send_(std::move(send)), page_(std::move(page))
{
}

void DetailWindowModel::Open(const std::string& keyNo)
{
    keyNo_ = keyNo;
    Load(' ');
}

void DetailWindowModel::Back() { Load('B'); }
void DetailWindowModel::Next() { Load('N'); }

void DetailWindowModel::Load(char mode)
{
    entryVisible_ = entry2Visible_ = false;
    entryCaption_.clear();
    entry2Caption_.clear();
    entryValue_.clear();
    entry2Value_.clear();
    try {
        examiners_ = ToExaminers(qz::db::MeisyoList2(db_), 100);
        glucose_.clear();
        if (settings_.kensaGlu) glucose_ = ToExaminers(qz::db::MeisyoList3(db_), kMaxGlucoseCategories);

        if (mode == ' ') {
            header_.dispKikiCd.clear();
            if (auto head = ReadHeader(db_, keyNo_, settings_.showDeleted)) {
                ShowHeader(*head);
            } else {
                prompter_.Message("データ表示エラーが発生しました。一旦終了します。    ", kConfirmTitle, MsgIcon::Critical);
            }
        } else {
            const Direction dir = mode == 'B' ? Direction::Previous : Direction::Next;
            auto head = NeighbourHeader(db_, patient_.id, PositionKey(header_.dispYmd, header_.dispHm), keyNo_, dir,
                                        settings_.showDeleted);
            if (head) {
                ShowHeader(*head);
            } else {
                prompter_.Message(dir == Direction::Previous ? "前のデータがありません。    " : "次のデータがありません。   ",
                                  kConfirmTitle, MsgIcon::Critical);
            }
        }
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("表示", e);
    }

    // Extra entry rows follow the first slot of the record's instrument.
    if (!header_.dispKikiCd.empty()) {
        for (const auto& slot : settings_.slots) {
            if (slot.mcd != header_.dispKikiCd) continue;
            if (slot.addEntry == "1") {
                entryVisible_ = true;
                entryCaption_ = slot.addName;
            }
            if (slot.addEntry2 == "1") {
                entry2Visible_ = true;
                entry2Caption_ = slot.addName2;
            }
            break;
        }
    }
    ShowItems();
}

void DetailWindowModel::ShowHeader(const Row& head)
{
    header_ = BuildHeaderView(head, examiners_);
    keyNo_ = header_.keyNo;
    patient_ = PatientBox{};
    if (header_.kanjyaId.empty()) return;
    patient_.id = header_.kanjyaId;
    qz::db::Patient p;
    qz::db::KanjyaGet(db_, patient_.id, p);
    patient_.name = p.name;
    patient_.kana = p.kana;
    if (!p.sex.empty()) patient_.sex = SexOption(p.sex);
    if (settings_.animal) {
        std::string species, animalSex;
        qz::db::KanjyaKomokuGet(db_, patient_.id, species, animalSex);
        patient_.animal = species;
    }
}

void DetailWindowModel::ShowItems()
{
    items_.clear();
    try {
        items_ = ReadItems(db_, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("表示", e);
        return;
    }
    if (header_.dispKikiCd.empty()) return;
    for (const auto& item : items_) {
        if (item.code.empty()) continue;
        if (!entryCaption_.empty() && item.code == header_.dispKikiCd + "000") entryValue_ = item.value;
        if (!entry2Caption_.empty() && item.code == header_.dispKikiCd + "005") entry2Value_ = item.value;
    }
}

void DetailWindowModel::FailedWrite(const char* what, const std::exception& e)
{
    prompter_.Message(std::string("データベースの") + what + "に失敗しました。\n" + e.what(), settings_.msgTitle,
                      MsgIcon::Critical);
}

bool DetailWindowModel::Update(const HeaderInput& in)
{
    const std::string& title = settings_.msgTitle;
    if (TrimText(in.kanjyaId).empty()) {
        prompter_.Message("患者IDを入力して下さい。", title, MsgIcon::Error);
        return false;
    }
    if (in.sex != 1 && in.sex != 2) {
        prompter_.Message("性別を選択して下さい。", title, MsgIcon::Error);
        return false;
    }
    if (TrimText(in.ymdBox).empty()) {
        prompter_.Message("検査日を入力して下さい。", title, MsgIcon::Error);
        return false;
    }
    if (!prompter_.Confirm("検査データを更新します", title)) return false;

    std::string examiner;
    if (in.examinerPosition >= 2 && in.examinerPosition - 2 < static_cast<int>(examiners_.size()))
        examiner = examiners_[static_cast<size_t>(in.examinerPosition - 2)].key;
    const std::string id = TrimText(in.kanjyaId);
    try {
        qz::sql::Transaction tx(db_);
        // The record may have been purged or deleted elsewhere since it was shown: nothing is
        // written for a record that is gone (no patient row, no orphan items).
        if (!ReadHeader(db_, keyNo_, true)) {
            prompter_.Message("更新する検査データがありません。", title, MsgIcon::Error);
            return false;
        }
        qz::db::HeadPatientEdit e;
        e.kanjyaId = id;
        e.name = TrimText(in.name);
        e.kana = TrimText(in.kana);
        e.sex = in.sex == 1 ? "1" : "2";
        e.ymdText = in.ymdBox;
        e.examiner = examiner;
        qz::db::KensaHeadKanjyaSet(db_, keyNo_, e);
        if (!TrimText(in.entry).empty())
            qz::db::KensaBodyEdit(db_, keyNo_, "9998", entryCaption_, TrimText(in.entry), header_.dispKikiCd, "1");
        if (!TrimText(in.entry2).empty())
            qz::db::KensaBodyEdit(db_, keyNo_, "9999", entry2Caption_, TrimText(in.entry2), header_.dispKikiCd, "2");
        // The order number is saved whenever its row is shown, so what the operator typed is kept.
        if (settings_.orderRow) qz::db::Komoku04Set(db_, keyNo_, TrimText(in.order));
        qz::db::Komoku08Set(db_, keyNo_, in.countPosition < 1 ? std::string() : std::to_string(in.countPosition));
        if (header_.dispKikiCd == "1590") {
            if (!qz::db::KensaRenbanGet(db_, keyNo_, "1590055").empty()) {
                std::string creatinine = qz::db::KensaDtGet(db_, keyNo_, "1590050");
                if (!creatinine.empty()) {
                    qz::db::Patient p;
                    qz::db::KanjyaGet(db_, id, p);
                    // The age is the patient's age on the examination day of the record.
                    std::string examYmd = ReadHeader(db_, keyNo_, true)->get("KENSAYMD");
                    if (auto gfr = EgfrText(creatinine, p.birthYmd, examYmd, p.sex))
                        qz::db::KensaDtSet(db_, keyNo_, "1590055", *gfr);
                }
            }
        }
        tx.commit();
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("更新", e);
        return false;
    }
    Load(' ');
    prompter_.Message("更新完了しました。", title, MsgIcon::Information);
    dataEdited_ = true;
    return true;
}

bool DetailWindowModel::Delete()
{
    const std::string& title = settings_.msgTitle;
    if (!prompter_.Confirm("検査データを削除します", title)) return false;
    try {
        qz::db::KensaDelete(db_, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("更新", e);
        return false;
    }
    prompter_.Message("削除完了しました。", title, MsgIcon::Information);
    dataEdited_ = true;
    return true;
}

bool DetailWindowModel::Send(const std::vector<std::string>& tickedCodes)
{
    const std::string& title = settings_.msgTitle;
    if (tickedCodes.empty()) {
        prompter_.Message("選択またはチェックされていません。", title, MsgIcon::Error);
        return false;
    }
    if (!prompter_.Confirm(std::to_string(tickedCodes.size()) + "件のデータを出力します。", title)) return false;
    // Without an item-detail sending nothing can be sent: that is an error, never a success.
    int result = send_ ? send_(keyNo_, tickedCodes) : -1;
    if (result == 0) prompter_.Message("出力完了しました。", kConfirmTitle, MsgIcon::Information);
    else prompter_.Message("出力でエラーが発生しました。", title, MsgIcon::Error);
    return true;
}

std::optional<PatientBox> DetailWindowModel::Lookup(const std::string& typedId)
{
    if (TrimText(typedId).empty()) {
        prompter_.Message("患者IDを入力して下さい。", settings_.msgTitle, MsgIcon::Error);
        return std::nullopt;
    }
    PatientBox box;
    box.id = typedId;
    box.animal = patient_.animal;
    try {
        qz::db::Patient p;
        qz::db::KanjyaGet(db_, typedId, p);
        box.name = p.name;
        box.kana = p.kana;
        box.sex = SexOption(p.sex);
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("表示", e);
    }
    return box;
}

void DetailWindowModel::OpenLinkedPage(const std::string& typedId)
{
    std::string id = TrimText(typedId);
    if (id.empty() || !page_) return;
    page_(LinkedPatientPage(id, settings_.qzBaseNew));
}

void DetailWindowModel::GlucoseEntry(int entry, const std::string& code, const std::string& renban)
{
    if (!settings_.kensaGlu) return;
    const std::string& title = settings_.msgTitle;
    if (code.empty() && renban.empty()) {
        prompter_.Message("データが選択されていません。", title, MsgIcon::Error);
        return;
    }
    int changed = 0;
    try {
        if (entry == 12) {
            for (const auto& cat : glucose_) {
                if (cat.key != code || renban.empty()) continue;
                qz::db::KensaNameRestore(db_, keyNo_, renban);
                ++changed;
            }
        } else if (entry >= 1 && entry <= static_cast<int>(glucose_.size())) {
            const Examiner& cat = glucose_[static_cast<size_t>(entry - 1)];
            for (const auto& item : settings_.gluItems) {
                if (item != code || renban.empty()) continue;
                // The clicked row itself is relabelled, also when its code occurs twice in the record.
                qz::db::KensaNameSet(db_, keyNo_, renban, cat.key, cat.name);
                ++changed;
            }
        } else {
            return;
        }
    } catch (const qz::sql::SqliteError& e) {
        FailedWrite("更新", e);
        return;
    }
    if (entry == 12) {
        if (changed > 0) {
            ShowItems();
            prompter_.Message("初期状態に戻しました。", title, MsgIcon::Information);
        } else {
            prompter_.Message("初期状態に戻せるデータではありません。", title, MsgIcon::Error);
        }
    } else {
        if (changed > 0) {
            ShowItems();
            prompter_.Message("血糖変換を行いました。", title, MsgIcon::Information);
        } else {
            prompter_.Message("血糖変換の対象データではありません。", title, MsgIcon::Error);
        }
    }
}

} // namespace qz::detail
