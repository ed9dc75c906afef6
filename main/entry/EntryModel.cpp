#include "main/entry/EntryModel.h"

#include "base/database/KensaBody.h"
#include "main/database/KensaEdit.h"
#include "main/database/PendingSends.h"
#include "base/database/KensaHead.h"
#include "main/database/KensaRows.h"
#include "base/database/Kanjya.h"
#include "base/database/PatientId.h"
#include "main/detail/PageAddress.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/send/core/SendResult.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qz::entry {
namespace {

// A value typed or pasted over several lines is stored as one: every line break goes, CR LF as
// well as the LF alone that a paste on this platform brings.
std::string WithoutCrLf(std::string s)
{
    std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
    return s;
}

std::string EightDigits(const std::string& keyNo)
{
    if (keyNo.empty() || !std::all_of(keyNo.begin(), keyNo.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return keyNo;
    return std::string(keyNo.size() < 8 ? 8 - keyNo.size() : 0, '0') + keyNo;
}

EntryMessage Info(std::string text) { return {EntryMessage::Icon::Info, std::move(text), EntryMessage::Focus::None}; }
EntryMessage Error(std::string text, EntryMessage::Focus focus = EntryMessage::Focus::None)
{
    return {EntryMessage::Icon::Error, std::move(text), focus};
}
std::string SendTextOf(int code)
{
    return qz::send::SendResultText(static_cast<qz::send::SendResultCode>(code));
}

EntryMessage DbError(const std::exception& e)
{
    return Error(std::string("データベースの更新に失敗しました。\n") + e.what());
}

} // namespace

std::vector<EntryRow> EntryRowsFrom(const qz::SettingsTable& entryData, EntryKind kind)
{
    std::vector<EntryRow> rows(kEntryRows);
    const int count = std::min(entryData.Count(), kEntryRows);
    for (int n = 1; n <= count; ++n) {
        EntryRow& r = rows[static_cast<std::size_t>(n - 1)];
        r.shown = true;
        r.code = qz::Trim(entryData.Cell(n, 0));
        r.usable = !r.code.empty();
        if (!r.usable) continue;
        r.name = qz::Trim(entryData.Cell(n, 1));
        if (kind == EntryKind::First && qz::Trim(entryData.Cell(n, 2)) == "2") {
            r.pullDown = true;
            r.choices.push_back("");
            for (auto& c : qz::Split(entryData.Cell(n, 3), '_')) r.choices.push_back(c);
        }
    }
    return rows;
}

std::vector<std::string> CountChoices()
{
    std::vector<std::string> c{""};
    for (int n = 2; n <= 9; ++n) c.push_back(std::to_string(n) + "回目");
    return c;
}

EntryModel::EntryModel(Context ctx, const qz::SettingsTable& entryData, EntryKind kind)
    : ctx_(std::move(ctx)), kind_(kind), rows_(EntryRowsFrom(entryData, kind)),
      rowCount_(std::min(entryData.Count(), kEntryRows)), values(kEntryRows)
{
    if (!ctx_.sendText) ctx_.sendText = &SendTextOf;
}

void EntryModel::clearInputs(bool all)
{
    id.clear();
    name.clear();
    time.clear();
    count = -1;
    clearValues();
    if (all) shownKey.clear();
    stored_ = false;
    storedKeyNo_.clear();
}

void EntryModel::clearValues()
{
    values.assign(kEntryRows, std::string());
}

std::string EntryModel::countText() const
{
    // The second window has no count: its look-up takes any count and it never writes one.
    if (kind_ == EntryKind::Second || count < 0) return {};
    return std::to_string(count);
}

std::string EntryModel::lookUpKey() const
{
    // Stored IDs are in number form ("000123" is stored as "123"), so the look-up takes that form.
    const std::string pid = qz::db::PatientIdNumberForm(qz::Trim(id));
    const std::string examNo = kind_ == EntryKind::Second ? std::string() : std::to_string(count);
    return qz::db::KensaKeyGetEntry(*ctx_.db, pid, ymd, kEntryKikiCd, examNo);
}

EntryMessage EntryModel::patientCheck()
{
    if (qz::Trim(id).empty()) {
        name.clear();
        return Error("患者IDを入力してください。", EntryMessage::Focus::Id);
    }
    qz::db::Patient p;
    name.clear();
    try {
        if (qz::db::KanjyaGetEitherForm(*ctx_.db, qz::Trim(id), p) == 0) name = p.name;
    } catch (const std::exception&) {
        // A failed read leaves the name empty; the ID is stored all the same.
    }
    return {};
}

void EntryModel::lookUp()
{
    std::string key;
    try {
        key = lookUpKey();
    } catch (const std::exception&) {
        return;  // a failed read leaves the boxes as they were
    }
    if (!key.empty()) {
        storedKeyNo_ = key;
        stored_ = true;
        display(key, false);
        return;
    }
    const bool typed = std::any_of(values.begin(), values.begin() + rowCount_,
                                   [](const std::string& v) { return !v.empty(); });
    if (kind_ == EntryKind::First && typed) return;  // typed values stay for the new patient, date or count
    stored_ = false;
    shownKey.clear();
    clearValues();
}

void EntryModel::showSet(const std::string& keyNo)
{
    stored_ = true;
    storedKeyNo_ = keyNo;
    display(keyNo, true);
}

void EntryModel::display(const std::string& keyNo, bool takePatient)
{
    clearValues();
    shownKey = EightDigits(keyNo);
    try {
        auto head = qz::db::KensaHeadRead(*ctx_.db, keyNo);
        const std::string wanted = countText();
        if (head && !wanted.empty() && count != -1 && head->komoku08 != wanted) head.reset();
        if (head) time = head->kensaHm;
        if (takePatient && head) {
            id = head->kanjyaId;
            patientCheck();
            if (head->kensaYmd.size() == 8) ymd = head->kensaYmd;
        }
        if (kind_ == EntryKind::First) {
            const std::string c = head ? qz::Trim(head->komoku08) : std::string();
            const bool numeric = !c.empty() && std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            const int n = numeric && c.size() < 3 ? std::stoi(c) : -1;
            count = n >= 1 && n <= 9 ? n : -1;
        }
        for (const auto& item : qz::db::KensaBodyRead(*ctx_.db, keyNo)) {
            for (int n = 0; n < rowCount_; ++n) {
                const EntryRow& r = rows_[static_cast<std::size_t>(n)];
                if (!r.usable || r.code != qz::Trim(item.code)) continue;
                // A pull-down row keeps a stored value that is none of its choices too (the second
                // window takes any text): the set stored again keeps the item.
                values[static_cast<std::size_t>(n)] = item.value;
                break;
            }
        }
    } catch (const std::exception&) {
        // A failed read leaves what was shown so far.
    }
}

EntryMessage EntryModel::checkInput() const
{
    if (qz::Trim(id).empty()) return Error("患者IDを入力してください。", EntryMessage::Focus::Id);
    if (qz::Trim(time).empty()) return Error("時間を入力してください。", EntryMessage::Focus::Time);
    return {};
}

std::string EntryModel::storeKey() const
{
    // The first window stores into the set stored now for its patient, date and count, whichever
    // window stored it. The second window stores into the set its last look-up or store left
    // (a new set when there was none), so a set the first window made meanwhile for the same
    // patient keeps its items; a set that has gone since gives a new one.
    if (kind_ == EntryKind::First) return lookUpKey();
    if (!stored_ || storedKeyNo_.empty() || !qz::db::KensaHeadRead(*ctx_.db, storedKeyNo_)) return {};
    return storedKeyNo_;
}

EntryMessage EntryModel::store(bool autoSend)
{
    qz::sql::Database& db = *ctx_.db;
    std::string keyNo;
    for (auto& v : values) v = WithoutCrLf(v);
    try {
        qz::sql::Transaction tx(db);
        keyNo = storeKey();
        const bool isNew = keyNo.empty();
        // A set stored again with other values is one the send's targets have not had.
        std::optional<qz::db::RecordValuesWatch> watch;
        if (!isNew) {
            watch.emplace(db, keyNo);
            qz::db::KensaHeadTimeSet(db, keyNo, time);
        } else {
            keyNo = qz::db::KeyNoNew(db);
            qz::db::JyusinData head;
            head.set(0, 0, ymd);
            head.set(0, 1, time);
            head.set(0, 3, qz::Trim(id));
            head.set(0, 4, kEntryKikiCd);
            head.set(0, 5, kEntryKikiName);
            head.set(0, 6, "000000");
            qz::db::KensaHeadSaveEntry(db, keyNo, head);
        }
        if (kind_ == EntryKind::First) qz::db::Komoku08Set(db, keyNo, countText());
        qz::db::JyusinData items;
        int line = 0;
        for (int n = 0; n < rowCount_; ++n) {
            const EntryRow& r = rows_[static_cast<std::size_t>(n)];
            const std::string& v = values[static_cast<std::size_t>(n)];
            if (!r.usable || qz::Trim(v).empty()) continue;
            items.set(line, 7, r.code);
            items.set(line, 8, r.name);
            items.set(line, 13, v);
            items.set(line, 15, "HVM");
            ++line;
        }
        if (line > 0) qz::db::KensaBodySaveEntry(db, EightDigits(keyNo), items, line - 1);
        if (watch) watch->Settle();
        tx.commit();
    } catch (const std::exception& e) {
        return DbError(e);
    }
    stored_ = true;
    storedKeyNo_ = keyNo;
    shownKey = EightDigits(keyNo);
    EntryMessage done = autoSend ? sendKey(keyNo, "更新・送信完了しました。", true) : Info("更新完了しました。");
    done.written = true;
    return done;
}

EntryMessage EntryModel::send()
{
    if (shownKey.empty())
        return Error("入力中のため出力できません。更新ボタンでデータを更新してください。");
    return sendKey(shownKey, "出力完了しました。", false);
}

EntryMessage EntryModel::sendKey(const std::string& keyNo, const char* done, bool clearAfter)
{
    const int code = ctx_.send ? ctx_.send(keyNo) : qz::send::code::NothingSent;
    const std::string status = code < 0 ? std::string() : qz::send::StatusForCode(static_cast<qz::send::SendResultCode>(code));
    if (!status.empty()) {
        try {
            qz::db::KensaStatusSet(*ctx_.db, keyNo, status, code, ctx_.sendText);
        } catch (const std::exception& e) {
            return DbError(e);
        }
    }
    if (clearAfter) {
        const std::string key = shownKey;
        clearInputs(false);
        shownKey = key;
    }
    if (code == 0) return Info(done);
    if (code < 0) return Error("データは更新済みですが、送信されませんでした（出力先がないか、送信中です）。");
    std::string text = ctx_.sendText(code);
    return Error("データは更新済みですが、送信でエラーが発生しました。" + (text.empty() ? std::string() : "\n" + text));
}

std::string EntryModel::PatientPagePath(const std::string& id, bool newPages)
{
    const std::string trimmed = qz::Trim(id);
    return trimmed.empty() ? std::string() : qz::detail::LinkedPatientPage(trimmed, newPages);
}

} // namespace qz::entry
