#pragma once
// The logic of the same-day view: every record of one patient on one examination day with the
// items of the listed records, the patient's previous and next examination day, the redisplay by
// ticks, and the actions on the ticked records (patient update, delete) and ticked items (send,
// glucose relabelling). The window shows what this model holds and passes ticks and input in.
#include "main/detail/DetailQueries.h"
#include "main/detail/DetailUi.h"
#include "main/detail/DetailWindowModel.h"
#include "main/detail/RecordActions.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::detail {

// One row of the day list.
struct DayRow {
    std::string keyNo;
    std::string kiki;        // "(code) name", with " [削除済]" for a deleted record
    bool ticked = true;
};

// A day-list row as the window shows it now: its key and its tick.
struct DayTick {
    std::string keyNo;
    bool ticked = false;
};

// The patient as typed in the view's patient box.
struct PatientInput {
    std::string kanjyaId, name, kana;
    int sex = 0;   // 0 none, 1 男, 2 女
};

class SameDayModel {
public:
    SameDayModel(qz::sql::Database& db, DetailSettings settings, Prompter& prompter, ItemSendFn send = {},
                 PageOpenFn page = {});

    // Shows the chosen patient's records of the chosen day (the record chosen in the main window).
    void Open(const std::string& kanjyaId, const std::string& ymd);
    // Moves to the patient's previous or next examination day; without one a message is shown and
    // the view keeps its day.
    void Back();
    void Next();
    // Keeps every row of the day list (in the order shown) and lists the items of the ticked rows
    // only. False (after a message) when nothing is ticked.
    bool Redisplay(const std::vector<DayTick>& shown);

    // Actions on the ticked records (keys in the order shown). True when they finished and the
    // view closes.
    bool Update(const PatientInput& input, const std::vector<std::string>& tickedKeys);
    bool Delete(const std::vector<std::string>& tickedKeys);
    // Sends the ticked item rows ("KEYNO-KENSACD", in the order shown): one call for every run of
    // adjacent rows of the same record. True when something was sent.
    bool Send(const std::vector<std::string>& tickedItems);
    std::optional<PatientBox> Lookup(const std::string& typedId);
    void OpenLinkedPage(const std::string& typedId);
    // Glucose popup on the item row `itemRowText` ("" when no row is selected) at `renban`.
    void GlucoseEntry(int entry, const std::string& itemRowText, const std::string& renban);

    // State shown by the window.
    const std::vector<DayRow>& days() const { return days_; }
    const std::vector<ItemRow>& items() const { return items_; }
    const std::string& caption() const { return caption_; }
    const std::optional<std::string>& barcode() const { return barcode_; }
    const PatientBox& patient() const { return patient_; }
    // The examination day shown ("YYYYMMDD"), the reference of the day moves.
    const std::string& shownYmd() const { return dispYmd_; }
    // The patient of the view; an update replaces it by the typed ID.
    const std::string& selectedKanjyaId() const { return kanjyaId_; }
    const std::vector<Examiner>& glucoseCategories() const { return glucose_; }
    const DetailSettings& settings() const { return settings_; }
    // An update or a delete changed data: the main window refreshes its lists.
    bool dataEdited() const { return dataEdited_; }
    // Counts the fills of the lists, so that the window redraws them (and resets the operator's
    // ticks) only when they were filled again.
    std::size_t fillCount() const { return fills_; }

private:
    struct Listed {
        Row head;
        bool ticked;
    };
    void DayDataDisp();
    void Move(Direction dir);
    // Shows `rows` as the day list and the items of its ticked rows; the caption counts `counted`.
    void Show(const std::vector<Listed>& rows, const std::vector<ItemRow>& items, std::size_t counted);
    // Every record of `heads` ticked, with its items appended to `items`.
    std::vector<Listed> TickAll(std::vector<Row> heads, std::vector<ItemRow>& items);
    void FillPatient();

    qz::sql::Database& db_;
    DetailSettings settings_;
    Prompter& prompter_;
    RecordActions actions_;

    std::string kanjyaId_, ymd_;
    std::string dispYmd_;
    std::vector<DayRow> days_;
    std::vector<ItemRow> items_;
    std::string caption_;
    std::optional<std::string> barcode_;
    PatientBox patient_;
    std::vector<Examiner> glucose_;
    bool dataEdited_ = false;
    std::size_t fills_ = 0;
};

} // namespace qz::detail
