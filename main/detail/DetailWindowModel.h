#pragma once
// The logic of the detail window of one result record: which record it shows (the chosen one or
// the patient's previous or next), its header and items, and its actions (update, delete, send of
// ticked items, patient look-up, linked-product page, glucose relabelling). The window only shows
// what this model holds and passes the operator's input in.
#include "main/detail/DetailQueries.h"
#include "main/detail/DetailRules.h"
#include "main/detail/DetailUi.h"
#include "main/detail/RecordActions.h"
#include "main/detail/WindowPlace.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz { class Settings; }
namespace qz::sql { class Database; }

namespace qz::detail {

// Settings the detail windows read, taken once when a window opens.
struct DetailSettings {
    std::string msgTitle = "QZ_Varnet";
    bool showDeleted = false;      // User/DeleteDisp reads as false
    bool animal = false;           // User/Animal "1"
    bool kensaGlu = false;         // User/KensaGlu "1"
    bool qzBaseButton = false;     // QZ_Base/Output "1"
    bool qzBaseNew = false;        // User/QZBaseNew "1"
    bool orderRow = false;         // order number row shown
    WindowPlace place;             // User/DispPos, DispX, DispY
    struct Slot {
        std::string mcd, addEntry, addName, addEntry2, addName2;
    };
    std::vector<Slot> instrumentSlots;  // MC1..MC10
    std::vector<std::string> gluItems;   // item codes that may be relabelled (QZ_GLU.DAT)
};

DetailSettings ReadDetailSettings(const qz::Settings& settings);

// What the operator typed in the header area.
struct HeaderInput {
    std::string kanjyaId, name, kana;
    int sex = 0;
    std::string ymdBox, order;
    int countPosition = -1;      // -1 no choice, 1 blank entry, 2..9
    int examinerPosition = -1;   // -1 no choice, 1 blank entry, i + 1 examiner row i
    std::string entry, entry2;
};

class DetailWindowModel {
public:
    DetailWindowModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter,
                      ItemSendFn send = {}, PageOpenFn page = {});

    // Shows the record `keyNo` (the window's first display).
    void Open(const std::string& keyNo);
    // Moves to the patient's previous or next record; at the first or last record a message is
    // shown and the window stays on its record. True when another record is now shown.
    bool Back();
    bool Next();

    // Actions. Update and Delete return true when they finished and the window closes.
    // An update refused for a blank box names that box in `refusedBox` (the box to select).
    enum class Box { None, PatientId, Date };
    bool Update(const HeaderInput& input, Box* refusedBox = nullptr);
    bool Delete();
    // Sends the ticked item codes, in display order. Returns true when something was sent.
    bool Send(const std::vector<std::string>& tickedCodes);
    // Patient look-up of a typed ID; nullopt (after a message) when the ID is blank.
    std::optional<PatientBox> Lookup(const std::string& typedId);
    void OpenLinkedPage(const std::string& typedId);
    // Glucose popup: entry 1..9 relabels the item at `renban` (code `code`) to that category,
    // entry 12 undoes it. `listed` runs once the items are read again, before the message.
    void GlucoseEntry(int entry, const std::string& code, const std::string& renban,
                      const std::function<void()>& listed = {});

    // State shown by the window.
    const std::string& selectedKeyNo() const { return keyNo_; }
    const HeaderView& header() const { return header_; }
    const PatientBox& patient() const { return patient_; }
    const std::vector<ItemRow>& items() const { return items_; }
    const std::vector<Examiner>& examiners() const { return examiners_; }
    // Glucose categories the popup offers (entries 1 to 9); empty when the popup is off.
    const std::vector<Examiner>& glucoseCategories() const { return glucose_; }
    bool entryVisible() const { return entryVisible_; }
    bool entry2Visible() const { return entry2Visible_; }
    const std::string& entryCaption() const { return entryCaption_; }
    const std::string& entry2Caption() const { return entry2Caption_; }
    const std::string& entryValue() const { return entryValue_; }
    const std::string& entry2Value() const { return entry2Value_; }
    const DetailSettings& settings() const { return settings_; }
    // An update or a delete changed data: the main window refreshes its lists.
    bool dataEdited() const { return dataEdited_; }

private:
    bool Load(char mode);
    void ShowHeader(const Row& head);
    void ShowItems();

    qz::sql::Database& db_;
    DetailSettings settings_;
    Prompter& prompter_;
    RecordActions actions_;

    std::string keyNo_;
    HeaderView header_;
    PatientBox patient_;
    std::vector<ItemRow> items_;
    std::vector<Examiner> examiners_;
    std::vector<Examiner> glucose_;
    bool entryVisible_ = false, entry2Visible_ = false;
    std::string entryCaption_, entry2Caption_, entryValue_, entry2Value_;
    bool dataEdited_ = false;
};

} // namespace qz::detail
