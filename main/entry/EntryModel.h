#pragma once
// The manual-entry windows' work without widgets: the item rows from the manual-entry table
// (QZ_ENTRY.DAT), the look-up of a stored set of patient, date and day's count, showing a set,
// storing header and items in one transaction and sending through the caller's send. The first
// window (count box and pull-down items) and the second window (neither) are one model with
// `EntryKind`. A view copies its boxes into the public inputs before a call and shows them after.
#include "main/database/KensaEdit.h"

#include <functional>
#include <string>
#include <vector>

namespace qz { class SettingsTable; }
namespace qz::sql { class Database; }

namespace qz::entry {

inline constexpr int kEntryRows = 80;
inline constexpr const char* kEntryKikiCd = "9998";
inline constexpr const char* kEntryKikiName = "手入力";

enum class EntryKind { First, Second };

struct EntryRow {
    std::string code, name;
    bool shown = false;                 // within the table's count
    bool usable = false;                // has an item code
    bool pullDown = false;              // kind "2" in the first window
    std::vector<std::string> choices;   // a blank entry, then column 3 split at "_"
};

// Rows 1..80 (index 0 is row 1) of the manual-entry table for a window kind.
std::vector<EntryRow> EntryRowsFrom(const qz::SettingsTable& entryData, EntryKind kind);

// The day's count box: a blank entry, then "2回目".."9回目". Count code = entry number (1..9),
// -1 when nothing is chosen.
std::vector<std::string> CountChoices();

struct EntryMessage {
    enum class Icon { None, Info, Error };
    enum class Focus { None, Id, Time };
    Icon icon = Icon::None;
    std::string text;
    Focus focus = Focus::None;
    bool written = false;   // a store reached the database (its send may still have failed)
    bool ok() const { return icon != Icon::Error; }
};

class EntryModel {
public:
    struct Context {
        qz::sql::Database* db = nullptr;
        // One send through the main window (send mode "1"); a negative code when none was made.
        std::function<int(const std::string& keyNo)> send;
        // Stored text of a send result code; null: the send's own texts.
        qz::db::SendResultTextFn sendText = nullptr;
        // Current time "HHMMSS".
        std::function<std::string()> now;
    };

    EntryModel(Context ctx, const qz::SettingsTable& entryData, EntryKind kind);

    EntryKind kind() const { return kind_; }
    const std::vector<EntryRow>& rows() const { return rows_; }
    // Rows in use: the table's count, at most 80.
    int rowCount() const { return rowCount_; }

    // What the boxes hold (the view writes them before a call and shows them after).
    std::string id, name, ymd, time;
    int count = -1;
    std::vector<std::string> values;   // one per row
    std::string shownKey;              // LblKey: the set shown or just stored, eight digits

    bool stored() const { return stored_; }
    const std::string& storedKeyNo() const { return storedKeyNo_; }

    // Empties every input (and the shown key when `all`); the stored-set state is reset.
    void clearInputs(bool all);
    // The patient's name for the typed ID ("" when none); Error when the ID is empty.
    EntryMessage patientCheck();
    // Looks the set of ID, date and count up and shows it; without a set, typed values stay in
    // the first window and are emptied in the second.
    void lookUp();
    // Shows the stored set `keyNo` (opened on a stored result: ID, name and date come from it).
    void showSet(const std::string& keyNo);
    // Checks the ID and time.
    EntryMessage checkInput() const;
    // Stores the inputs (after the question); `autoSend`: the slot sends at once.
    EntryMessage store(bool autoSend);
    // The send button (after the question).
    EntryMessage send();
    // The linked patient page's address for the ID ("" for an empty ID).
    static std::string PatientPagePath(const std::string& id, bool newPages);

private:
    std::string lookUpKey() const;
    // The set a store writes into; "" for a new one.
    std::string storeKey() const;
    std::string countText() const;
    void clearValues();
    void display(const std::string& keyNo, bool takePatient);
    EntryMessage sendKey(const std::string& keyNo, const char* done, bool clearAfter);

    Context ctx_;
    EntryKind kind_;
    std::vector<EntryRow> rows_;
    int rowCount_ = 0;
    bool stored_ = false;
    std::string storedKeyNo_;
};

} // namespace qz::entry
