/*
 * Edits the names of one category by writing to the database and then reading the whole category
 * back, so the rows held come from storage and not from the typed input. Save and Delete both end
 * in Show, so row numbers taken before either call may no longer fit. A failed write comes back as
 * text, a failed read as an empty list.
 */
#include "main/masterviews/MeisyoEditor.h"

#include "base/foundation/Text.h"

#include <exception>

namespace qz::masterviews {

namespace {
constexpr std::size_t kNamesHeld = 1001;
}

void MeisyoEditor::Show(std::string category)
{
    category_ = std::move(category);
    rows_.clear();
    try {
        rows_ = qz::db::MeisyoList(db_, category_, kNamesHeld, qz::db::EmptyNames::Keep);
    } catch (const std::exception&) {
        // Nothing listed; the next change or category click reads again.
    }
}

// Save does not run this check itself, so the caller has to do it first.
std::optional<MeisyoEditor::CheckFailure> MeisyoEditor::Check(const std::string& key, const std::string& name) const
{
    if (category_.empty()) return CheckFailure{"名称のボタンを一度クリック後入力してください。", false};
    if (qz::Trim(key).empty()) return CheckFailure{"KEYを入力してください。", false};
    if (qz::Trim(name).empty()) return CheckFailure{"名称を入力してください。", true};
    return std::nullopt;
}

std::string MeisyoEditor::Save(const std::string& key, const std::string& name)
{
    std::string failure;
    try {
        qz::db::MeisyoSave(db_, category_, key, name);
        changed_ = true;
    } catch (const std::exception& e) {
        failure = std::string("名称データを作成できませんでした。\n") + e.what();
    }
    // Runs after a failed write too. Show takes its argument by value, so moving it into category_
    // is harmless here.
    Show(category_);
    return failure;
}

std::string MeisyoEditor::Delete(const std::vector<int>& numbers)
{
    // Numbers refer to the list as it stood on entry: with {0, 2}, deleting row 0 does not shift
    // row 2.
    const std::vector<qz::db::MeisyoEntry> shown = rows_;
    std::string failure;
    for (int n : numbers) {
        if (n < 0 || n >= static_cast<int>(shown.size())) continue;
        try {
            qz::db::MeisyoDelete(db_, category_, shown[static_cast<size_t>(n)].key);
            changed_ = true;
        } catch (const std::exception& e) {
            failure = std::string("名称データを削除できませんでした。\n") + e.what();
            break;
        }
    }
    Show(category_);
    return failure;
}

} // namespace qz::masterviews
