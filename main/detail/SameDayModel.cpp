/*
 * Reads one patient's records of a day into a day list and an item list and runs the actions on
 * what the operator ticked. Opening, moving by day and redisplaying by ticks each read into local
 * vectors first and hand them to Show, which replaces the shown state, so a failed read leaves the
 * old lists standing. Two dates are kept apart: DayDataDisp reloads the day given to Open, while
 * Back and Next start from the day last shown. Update and Delete ask first, then write all ticked
 * records in one transaction.
 */
#include "main/detail/SameDayModel.h"

#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "base/foundation/Sqlite.h"

namespace qz::detail {
namespace {

// Code 12 with name X gives "(12) X"; status 98 adds the name of that status in brackets.
std::string KikiText(const Row& head)
{
    std::string text = "(" + head.get("KENSAKIKICD") + ") " + head.get("KENSAKIKINAME");
    if (head.get("STATUS") == "98") text += " [" + StatusName("98") + "]";
    return text;
}

} // namespace

// The settings are moved into settings_ and actions_ is then built from that member, so settings_
// must stay declared before actions_ in the class.
SameDayModel::SameDayModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter, ItemSendFn send,
                           PageOpenFn page)
    : db_(db), settings_(std::move(settings)), prompter_(prompter),
      actions_(db, settings_, prompter, std::move(send), std::move(page))
{
}

void SameDayModel::Open(const std::string& kanjyaId, const std::string& ymd)
{
    kanjyaId_ = kanjyaId;
    ymd_ = ymd;
    // Show sets the barcode line but does not clear it, so without this reset the line of the
    // patient opened before could stay.
    barcode_.reset();
    // A failure here is reported but does not stop the records from being shown; glucose_ then
    // keeps what it held.
    try {
        glucose_ = actions_.GlucoseCategories();
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
    }
    DayDataDisp();
}

void SameDayModel::Back() { Move(Direction::Previous); }
void SameDayModel::Next() { Move(Direction::Next); }

void SameDayModel::DayDataDisp()
{
    std::vector<Listed> rows;
    std::vector<ItemRow> items;
    try {
        rows = TickAll(DayHeaders(db_, kanjyaId_, ymd_, settings_.showDeleted), items);
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        // Returning before Show keeps lists, caption and fill count as they were, so the window
        // has no reason to redraw.
        return;
    }
    Show(rows, items, rows.size());
}

void SameDayModel::Move(Direction dir)
{
    // Every day shown starts with the barcode line hidden, also when no day is found.
    barcode_.reset();
    std::vector<Listed> rows;
    std::vector<ItemRow> items;
    try {
        // The reference day with eight digits (a shorter number gets leading zeros).
        rows = TickAll(NeighbourDayHeaders(db_, kanjyaId_, PositionKey(dispYmd_, ""), dir, settings_.showDeleted),
                       items);
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        return;
    }
    if (rows.empty()) {
        prompter_.Message(dir == Direction::Previous ? "前のデータがありません。" : "次のデータがありません。",
                          settings_.msgTitle, MsgIcon::Critical);
        return;
    }
    Show(rows, items, rows.size());
}

std::vector<SameDayModel::Listed> SameDayModel::TickAll(std::vector<Row> heads, std::vector<ItemRow>& items)
{
    std::vector<Listed> rows;
    // KEYNO has to be read before the header is moved into its row. A database error is left to
    // the caller, which reports it and drops the partly filled vectors.
    for (Row& head : heads) {
        auto own = ReadItems(db_, head.get("KEYNO"));
        items.insert(items.end(), own.begin(), own.end());
        rows.push_back({std::move(head), true});
    }
    return rows;
}

// Reads the listed records again by key instead of by day, which keeps the order shown and the
// unticked rows. With A ticked, B unticked and C ticked but purged meanwhile, the list becomes A
// and B, the items are those of A, and the caption counts 1.
bool SameDayModel::Redisplay(const std::vector<DayTick>& shown)
{
    bool anyTicked = false;
    for (const auto& row : shown) anyTicked = anyTicked || row.ticked;
    if (!anyTicked) {
        actions_.Error("チェックされていません。");
        return false;
    }
    std::vector<Listed> rows;
    std::vector<ItemRow> items;
    std::size_t ticked = 0;
    try {
        for (const auto& row : shown) {
            // A record deleted or purged since it was listed drops out of the list.
            auto head = ReadHeader(db_, row.keyNo, settings_.showDeleted);
            if (!head) continue;
            if (row.ticked) {
                auto own = ReadItems(db_, row.keyNo);
                items.insert(items.end(), own.begin(), own.end());
                ++ticked;
            }
            rows.push_back({std::move(*head), row.ticked});
        }
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("表示", e);
        return false;
    }
    // The caption counts the records whose items are listed.
    Show(rows, items, ticked);
    return true;
}

void SameDayModel::Show(const std::vector<Listed>& rows, const std::vector<ItemRow>& items, std::size_t counted)
{
    // Counted even when the new rows equal the old ones, because the window takes a changed count
    // as its sign to redraw and reset the ticks.
    ++fills_;
    days_.clear();
    std::string shownDate;
    for (const Listed& row : rows) {
        // Set only when there is a row: after an empty load dispYmd_ keeps its earlier value as
        // the starting point of Back and Next, while the caption is built from the empty
        // shownDate.
        dispYmd_ = row.head.get("KENSAYMD");
        shownDate = dispYmd_;
        days_.push_back({row.head.get("KEYNO"), KikiText(row.head), row.ticked});
        // The line shows the barcode of the last listed record that has one.
        if (!row.head.empty("KOMOKU09")) barcode_ = "ﾊﾞｰｺｰﾄNo:" + row.head.get("KOMOKU09");
    }
    items_ = items;
    caption_ = "検査日：" + DateSlashed(shownDate) + "  ( " + std::to_string(counted) + " 件)";
    FillPatient();
}

void SameDayModel::FillPatient()
{
    try {
        patient_ = actions_.PatientOf(kanjyaId_);
    } catch (const qz::sql::SqliteError& e) {
        // The box is blanked down to the ID, so that the name of a patient shown earlier does not
        // stand beside the new records.
        patient_ = PatientBox{};
        patient_.id = kanjyaId_;
        actions_.DbFailed("表示", e);
    }
}

// Checks the input in the order ID, sex, ticks and stops at the first message, before the question
// is asked and the transaction opened.
bool SameDayModel::Update(const PatientInput& in, const std::vector<std::string>& tickedKeys)
{
    if (TrimText(in.kanjyaId).empty()) {
        actions_.Error("患者IDを入力して下さい。");
        return false;
    }
    if (in.sex != 1 && in.sex != 2) {
        actions_.Error("性別を選択して下さい。");
        return false;
    }
    if (tickedKeys.empty()) {
        actions_.Error("チェックされていません。");
        return false;
    }
    if (!actions_.Confirm("選択された検査データを更新します")) return false;
    try {
        qz::sql::Transaction tx(db_);
        std::size_t written = 0;
        // The same patient data goes to each ticked record. An SqliteError on one of them jumps
        // past the commit, so the update is committed for all of them or not at all.
        for (const auto& keyNo : tickedKeys) {
            qz::db::HeadPatientEdit e;
            e.kanjyaId = TrimText(in.kanjyaId);
            e.name = TrimText(in.name);
            e.kana = TrimText(in.kana);
            // The check above let only 1 and 2 through, so whatever is not 1 is 2 here.
            e.sex = in.sex == 1 ? "1" : "2";
            // A record purged since it was listed gets no patient row.
            if (PatientCorrect(db_, keyNo, e)) ++written;
        }
        if (written == 0) {
            actions_.Error("更新する検査データがありません。");
            return false;
        }
        tx.commit();
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("更新", e);
        return false;
    }
    // DayDataDisp reads by kanjyaId_, so the ID must be replaced before the reload; under the old
    // ID the list would be that of the former patient.
    kanjyaId_ = in.kanjyaId;
    DayDataDisp();
    actions_.Info("更新完了しました。");
    dataEdited_ = true;
    return true;
}

// Does not reload the lists as Update does: they still hold the deleted rows when this returns
// true, on which the view closes.
bool SameDayModel::Delete(const std::vector<std::string>& tickedKeys)
{
    if (tickedKeys.empty()) {
        actions_.Error("チェックされていません。");
        return false;
    }
    if (!actions_.Confirm("選択された検査データを削除します")) return false;
    try {
        qz::sql::Transaction tx(db_);
        for (const auto& keyNo : tickedKeys) qz::db::KensaDelete(db_, keyNo);
        tx.commit();
    } catch (const qz::sql::SqliteError& e) {
        actions_.DbFailed("更新", e);
        return false;
    }
    actions_.Info("削除完了しました。");
    dataEdited_ = true;
    return true;
}

bool SameDayModel::Send(const std::vector<std::string>& tickedItems)
{
    if (!actions_.ConfirmSend(tickedItems.size())) return false;
    // Adjacent rows of one record go in one call.
    std::vector<RecordActions::SendCall> calls;
    // A new call starts when the key differs from that of the call before, not when the key is
    // new. K1-A, K1-B, K2-A, K1-C gives three calls: K1 with A and B, K2 with A, K1 with C. Text
    // that does not split into key and code is passed over.
    for (const auto& text : tickedItems) {
        auto keyCode = SplitItemRowText(text);
        if (!keyCode) continue;
        if (calls.empty() || calls.back().first != keyCode->first) calls.push_back({keyCode->first, {}});
        calls.back().second.push_back(keyCode->second);
    }
    actions_.SendAll(calls);
    return true;
}

std::optional<PatientBox> SameDayModel::Lookup(const std::string& typedId)
{
    auto box = actions_.Lookup(typedId);
    // The box found for a typed ID takes over the animal text now shown, whatever the lookup put
    // there.
    if (box) box->animal = patient_.animal;
    return box;
}

void SameDayModel::OpenLinkedPage(const std::string& typedId) { actions_.OpenLinkedPage(typedId); }

void SameDayModel::GlucoseEntry(int entry, const std::string& itemRowText, const std::string& renban)
{
    std::string keyNo, code;
    // No selected row is allowed and goes on with empty key and code; row text that cannot be
    // split ends the call without a message.
    if (!itemRowText.empty()) {
        auto keyCode = SplitItemRowText(itemRowText);
        if (!keyCode) return;
        keyNo = keyCode->first;
        code = keyCode->second;
    }
    // The relabelled record is the row's own; afterwards the chosen day is shown again.
    actions_.Glucose(keyNo, entry, code, renban, glucose_, [this] { DayDataDisp(); });
}

} // namespace qz::detail
