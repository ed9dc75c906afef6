#include "main/detail/DetailWindowModel.h"

#include "base/database/Kanjya.h"
#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/database/Meisyo.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Sqlite.h"


namespace qz::detail {
namespace {
constexpr const char* kConfirmTitle = "確認";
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
    d.place = ReadWindowPlace(s);
    for (int n = 1; n <= 10; ++n) {
        std::string mc = "MC" + std::to_string(n);
        d.instrumentSlots.push_back({s.Get(mc, "Mcd"), s.Get(mc, "AddEntry"), s.Get(mc, "AddName"), s.Get(mc, "AddEntry2"),
                           s.Get(mc, "AddName2")});
        if (s.Get(mc, "OrderPT") == "8") d.orderRow = true;
    }
    return d;
}

DetailWindowModel::DetailWindowModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter,
                                     ItemSendFn send, PageOpenFn page)
    : db_(db), settings_(std::move(settings)), prompter_(prompter),
      actions_(db, settings_, prompter, std::move(send), std::move(page))
{
}

void DetailWindowModel::Open(const std::string& keyNo)
{
    keyNo_ = keyNo;
    Load(' ');
}

bool DetailWindowModel::Back() { return Load('B'); }
bool DetailWindowModel::Next() { return Load('N'); }

bool DetailWindowModel::Load(char mode)
{
    bool found = false;
    entryVisible_ = entry2Visible_ = false;
    entryCaption_.clear();
    entry2Caption_.clear();
    entryValue_.clear();
    entry2Value_.clear();
    try {
        examiners_.clear();
        for (const auto& r : qz::db::MeisyoList2(db_)) examiners_.push_back({r.key, r.name});
        glucose_ = actions_.GlucoseCategories();

        if (mode == ' ') {
            header_.dispKikiCd.clear();
            if (auto head = ReadHeader(db_, keyNo_, settings_.showDeleted)) {
                ShowHeader(*head);
                found = true;
            } else {
                prompter_.Message("データ表示エラーが発生しました。一旦終了します。    ", kConfirmTitle, MsgIcon::Critical);
            }
        } else {
            const Direction dir = mode == 'B' ? Direction::Previous : Direction::Next;
            auto head = NeighbourHeader(db_, patient_.id, PositionKey(header_.dispYmd, header_.dispHm), keyNo_, dir,
                                        settings_.showDeleted);
            if (head) {
                ShowHeader(*head);
                found = true;
            } else {
                prompter_.Message(dir == Direction::Previous ? "前のデータがありません。    " : "次のデータがありません。   ",
                                  kConfirmTitle, MsgIcon::Critical);
            }
        }
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
    }

    // Extra entry rows follow the first slot of the record's instrument.
    if (!header_.dispKikiCd.empty()) {
        for (const auto& slot : settings_.instrumentSlots) {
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
    return found;
}

void DetailWindowModel::ShowHeader(const Row& head)
{
    header_ = BuildHeaderView(head, examiners_);
    keyNo_ = header_.keyNo;
    patient_ = actions_.PatientOf(header_.kanjyaId);
}

void DetailWindowModel::ShowItems()
{
    items_.clear();
    try {
        items_ = ReadItems(db_, keyNo_);
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        return;
    }
    if (header_.dispKikiCd.empty()) return;
    for (const auto& item : items_) {
        if (item.code.empty()) continue;
        if (!entryCaption_.empty() && item.code == header_.dispKikiCd + "000") entryValue_ = item.value;
        if (!entry2Caption_.empty() && item.code == header_.dispKikiCd + "005") entry2Value_ = item.value;
    }
}

bool DetailWindowModel::Update(const HeaderInput& in, Box* refusedBox)
{
    const std::string& title = settings_.msgTitle;
    if (refusedBox) *refusedBox = Box::None;
    if (TrimText(in.kanjyaId).empty()) {
        prompter_.Message("患者IDを入力して下さい。", title, MsgIcon::Error);
        if (refusedBox) *refusedBox = Box::PatientId;
        return false;
    }
    if (in.sex != 1 && in.sex != 2) {
        prompter_.Message("性別を選択して下さい。", title, MsgIcon::Error);
        return false;
    }
    // The date is checked and written as the same text: blanks typed around it are no part of it
    // (a leading blank would otherwise move the split into date and note by one character).
    const std::string ymd = TrimText(in.ymdBox);
    if (ymd.empty()) {
        prompter_.Message("検査日を入力して下さい。", title, MsgIcon::Error);
        if (refusedBox) *refusedBox = Box::Date;
        return false;
    }
    // The box holds the date as YYYYMMDD, then any note of the record: "2024" or "20241350" is
    // no date, and the record would be listed under it.
    if (!BoxHoldsDate(ymd)) {
        prompter_.Message("検査日はYYYYMMDDの形で入力して下さい。", title, MsgIcon::Error);
        return false;
    }
    if (!prompter_.Confirm("検査データを更新します", title)) return false;

    // A list the operator left as it was shown writes back what the record holds, also a value
    // that names none of its entries (an examiner since removed, a count outside 1 to 9).
    std::string examiner = header_.examinerKey;
    if (in.examinerPosition != header_.examinerPosition) {
        examiner.clear();
        if (in.examinerPosition >= 2 && in.examinerPosition - 2 < static_cast<int>(examiners_.size()))
            examiner = examiners_[static_cast<size_t>(in.examinerPosition - 2)].key;
    }
    const std::string count = in.countPosition == header_.countPosition ? header_.countText
                              : in.countPosition < 1                   ? std::string()
                                                                       : std::to_string(in.countPosition);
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
        e.ymdText = ymd;
        e.examiner = examiner;
        qz::db::KensaHeadKanjyaSet(db_, keyNo_, e);
        if (!TrimText(in.entry).empty())
            qz::db::KensaBodyEdit(db_, keyNo_, "9998", entryCaption_, TrimText(in.entry), header_.dispKikiCd, "1");
        if (!TrimText(in.entry2).empty())
            qz::db::KensaBodyEdit(db_, keyNo_, "9999", entry2Caption_, TrimText(in.entry2), header_.dispKikiCd, "2");
        // The order number is saved whenever its row is shown, so what the operator typed is kept.
        if (settings_.orderRow) qz::db::Komoku04Set(db_, keyNo_, TrimText(in.order));
        qz::db::Komoku08Set(db_, keyNo_, count);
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
        actions_.DbFailed("更新", e);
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
        actions_.DbFailed("更新", e);
        return false;
    }
    prompter_.Message("削除完了しました。", title, MsgIcon::Information);
    dataEdited_ = true;
    return true;
}

bool DetailWindowModel::Send(const std::vector<std::string>& tickedCodes)
{
    if (!actions_.ConfirmSend(tickedCodes.size())) return false;
    actions_.ReportSend(actions_.SendItems(keyNo_, tickedCodes) == 0);
    return true;
}

std::optional<PatientBox> DetailWindowModel::Lookup(const std::string& typedId)
{
    auto box = actions_.Lookup(typedId);
    if (box) box->animal = patient_.animal;
    return box;
}

void DetailWindowModel::OpenLinkedPage(const std::string& typedId) { actions_.OpenLinkedPage(typedId); }

void DetailWindowModel::GlucoseEntry(int entry, const std::string& code, const std::string& renban,
                                     const std::function<void()>& listed)
{
    actions_.Glucose(keyNo_, entry, code, renban, glucose_, [this, &listed] {
        ShowItems();
        if (listed) listed();
    });
}

} // namespace qz::detail
