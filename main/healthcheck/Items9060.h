#pragma once
// The stored items of the specific health check (instrument "9060"): 63 rows in store order, each
// with the control that shows it. This table is the record's stored format: the form writes one
// T_KENSABODY row per entry under its code and shows a stored row by its code.
//
// Besides the items, the choice lists that QZ_SEQ.DAT gives the form (kinds "1" to "7"), the
// caption of the insurance-card check and the completeness rule of the record.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class SettingsTable; }

namespace qz::healthcheck {

// How an item's control holds its stored value.
enum class ItemControl {
    Text,     // the box's text as it stands
    Options,  // option group: "1".."size" for the chosen button, "0" for none
    List,     // drop-down list: the text of the chosen entry
    Checks,   // check boxes: the captions of the ticked boxes, each followed by "-"
};

struct FormItem {
    std::string_view code;
    std::string_view name;
    std::string_view unit;
    ItemControl control;
    // Object name of the control; an option group's buttons are this name followed by 1..size,
    // a check set's boxes likewise.
    std::string_view widget;
    int size = 0;
};

extern const std::array<FormItem, 63> kItems9060;

// Index of a code in kItems9060, -1 when the form has no such item.
int Item9060Index(std::string_view code);

// The four urine lists: the empty entry, "-", "+/-", "+", "++", "+++" (urobilinogen also "N").
std::vector<std::string> UrineEntries(bool urobilinogen);

// The doctor's diagnosis boxes as one stored value and back.
std::string JoinChecked(const std::vector<std::string>& tickedCaptions);
std::vector<std::string> SplitChecked(std::string_view stored);

// What the rows of QZ_SEQ.DAT give the form: the office and doctor lists (an empty first entry,
// then one entry per row) and the captions of the choice controls in row order, each cut to the
// number of controls of its kind (13 diagnosis boxes, 6 chest, 4 and 3 opinion, 2 ECG buttons).
struct SeqChoices {
    std::vector<std::string> offices, doctors;
    std::vector<std::string> diagnosis, chest, opinion1, opinion2, ecg;
};
SeqChoices SeqChoicesOf(const SettingsTable& seq);

// The insurance-card check of a patient (KOMOKU13, the day it was checked as "YYYYMMDD").
struct CardCheck {
    bool checked = false;
    std::string caption;
};
CardCheck CardCheckOf(std::string_view komoku13);

// A record is complete ("20") when a doctor is named and all four questions are answered, else
// it is still in progress ("10").
std::string_view Status9060(std::string_view doctor, const std::array<bool, 4>& answered);

} // namespace qz::healthcheck
