#pragma once
// Actions that the detail window and the same-day view share: the patient box of a patient ID,
// the patient look-up, the linked product's page, the glucose relabelling of one item, and the
// questions and answers around sending ticked items.
#include "main/detail/DetailUi.h"
#include "main/detail/DetailRules.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::sql { class Database; }
namespace qz::db { struct HeadPatientEdit; }

namespace qz::detail {

struct DetailSettings;

// An item row's text in the views that list items of several records: "KEYNO-KENSACD".
std::string ItemRowText(const std::string& keyNo, const std::string& code);
// Splits such a text at its first "-" into key and item code; nullopt when there is no dash.
std::optional<std::pair<std::string, std::string>> SplitItemRowText(const std::string& text);

// A patient correction of one record (the main window's update, the same-day view's update): the
// patient columns and the patient row are written, and the examiner chosen for the record is
// emptied. False when the record is gone.
bool PatientCorrect(qz::sql::Database& db, const std::string& keyNo, const qz::db::HeadPatientEdit& edit);

// Patient box contents.
struct PatientBox {
    std::string id, name, kana;
    int sex = 0;              // 0 none, 1 男, 2 女
    std::string animal;
};

class RecordActions {
public:
    RecordActions(qz::sql::Database& db, const DetailSettings& settings, Prompter& prompter, ItemSendFn send,
                  PageOpenFn page);

    // The patient box for a stored patient ID (name, kana, sex, animal kind); empty for "".
    PatientBox PatientOf(const std::string& id);
    // Look-up of a typed ID; nullopt (after the message) when it is blank.
    std::optional<PatientBox> Lookup(const std::string& typedId);
    void OpenLinkedPage(const std::string& typedId);

    // Glucose categories the popup offers (empty when the popup is off).
    std::vector<Examiner> GlucoseCategories();
    // Popup entry 1..9 relabels the item at `renban` of `keyNo` to that category, entry 12 undoes
    // it; `refill` shows the changed items before the message.
    void Glucose(const std::string& keyNo, int entry, const std::string& code, const std::string& renban,
                 const std::vector<Examiner>& categories, const std::function<void()>& refill);

    // The question before a send of `n` ticked items (the message when there are none).
    bool ConfirmSend(std::size_t n);
    // Sends items of one record; -1 when the program has no item-detail sending.
    int SendItems(const std::string& keyNo, const std::vector<std::string>& codes);
    // The answer after a send: done only when every call succeeded.
    void ReportSend(bool allSucceeded);
    // One send per entry (record key and its item codes), in order, then the answer: every call is
    // made and any failing one is reported.
    using SendCall = std::pair<std::string, std::vector<std::string>>;
    void SendAll(const std::vector<SendCall>& calls);

    void DbFailed(const char* what, const std::exception& e);
    void Error(const std::string& text);
    void Info(const std::string& text);
    bool Confirm(const std::string& text);

private:
    qz::sql::Database& db_;
    const DetailSettings& settings_;
    Prompter& prompter_;
    ItemSendFn send_;
    PageOpenFn page_;
};

} // namespace qz::detail
