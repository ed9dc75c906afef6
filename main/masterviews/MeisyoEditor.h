#pragma once
// The name master editor's work on T_MEISYO, without the window: the category shown, its names
// read back after every change, the input check, and saves and deletes that report their failure
// instead of a completion.
#include "main/database/Meisyo.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::masterviews {

class MeisyoEditor {
public:
    explicit MeisyoEditor(qz::sql::Database& db) : db_(db) {}

    // Shows category "2" (examiners) or "3" (glucose categories): its names read anew, ordered by
    // KEY as text. A failed read leaves the list empty.
    void Show(std::string category);
    const std::string& category() const { return category_; }
    // The names shown; the list's "No." is the index here.
    const std::vector<qz::db::MeisyoEntry>& rows() const { return rows_; }

    struct CheckFailure {
        std::string message;
        bool nameField = false;  // else the key field
    };
    std::optional<CheckFailure> Check(const std::string& key, const std::string& name) const;

    // Writes the name of `key` (added when missing) and shows the category again. Empty on
    // success, else the failure's text.
    std::string Save(const std::string& key, const std::string& name);
    // Deletes the names of rows `numbers` ("No.") and shows the category again; the first failure
    // ends the deletes and is returned.
    std::string Delete(const std::vector<int>& numbers);

    // True once a change reached the database (the main window then re-displays).
    bool changed() const { return changed_; }

private:
    qz::sql::Database& db_;
    std::string category_;
    std::vector<qz::db::MeisyoEntry> rows_;
    bool changed_ = false;
};

} // namespace qz::masterviews
