#pragma once
// The stored items of the specific health check (instrument "9060"): 63 rows in store order and
// the controls that show them. This table is the record's stored format: the form writes one
// T_KENSABODY row per entry under its code and shows a stored row by its code.
//
// Besides the items, the choice lists that QZ_SEQ.DAT gives the form (kinds "1" to "7"), the
// caption of the insurance-card check and the completeness rule of the record.
#include "main/healthcheck/EnterWalk.h"
#include "main/healthcheck/ItemBinding.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class SettingsTable; }

namespace qz::healthcheck {

extern const std::array<ItemDef, 63> k9060Items;
// The controls of every item but the doctor's diagnosis, which is the set of boxes ChkShindan1 to
// ChkShindan13 (see JoinChecked). An option group with no chosen button stores "0".
extern const std::array<ItemBinding, 62> k9060Bindings;
inline constexpr std::string_view kDiagnosisCode = "9060510";
inline constexpr int kDiagnosisBoxes = 13;
// Where Enter takes the focus, across the tabs (pressure to the blood tests, infections to the
// findings).
extern const WalkTable k9060Walk;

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

// A patient's sex, past history or insured kind as the option to choose: 1 or 2, 0 for neither.
// The load takes "1" and "2" as they stand; the search reads the value as a number ("01" is 1).
int PatientChoice(std::string_view value, bool asNumber);

// A record is complete ("20") when a doctor is named and all four questions are answered, else
// it is still in progress ("10").
std::string_view Status9060(std::string_view doctor, const std::array<bool, 4>& answered);

} // namespace qz::healthcheck
