#pragma once
// Display and calculation rules shared by the result detail windows: how a header row is shown,
// the settings rules they share, the position order of a patient's records and the estimated GFR.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::detail {

// One row of a table as text by column name; a NULL column reads as "".
class Row {
public:
    void set(std::string column, std::string value) { cols_[std::move(column)] = std::move(value); }
    std::string get(std::string_view column) const;
    bool empty(std::string_view column) const { return get(column).empty(); }
private:
    std::map<std::string, std::string, std::less<>> cols_;
};

// "0", another number equal to zero, or the word False in any case: the setting reads as false.
bool ReadsAsFalse(std::string_view value);
// A setting read as a truth value: a number (non-zero is true) or the word True or False in any
// case; nullopt for any other text, the empty one included.
std::optional<bool> ReadsAsBoolean(std::string_view value);
// Deleted records (status "98") are shown only when `DeleteDisp` reads as false.
inline bool ShowDeleted(std::string_view deleteDispSetting) { return ReadsAsFalse(deleteDispSetting); }

// "YYYYMMDD" -> "YYYY/MM/DD"; any other length (after trimming) -> "".
std::string DateSlashed(std::string_view ymd);
// "HHMMSS" -> "HH:MM:SS"; any other length (after trimming) -> "".
std::string TimeColoned(std::string_view hms);
// Name of a status code ("30" -> "送信済"); "" for a code without a name.
std::string StatusName(std::string_view status);

// Position key of a record: its date written with eight digits followed by its time written with
// six digits (numbers shorter than that get leading zeros; other texts stay as they are).
std::string PositionKey(std::string_view ymd, std::string_view hm);

// Sex option of a patient: 1 or 2 when the stored sex reads as that number, else 0 (none ticked).
int SexOption(std::string_view sex);

// Examiner table as the combo shows it: position 1 is the blank entry, position i + 1 the examiner
// of row i.
struct Examiner {
    std::string key, name;
};

// Texts of the header area of the detail window for one header row.
struct HeaderView {
    std::string keyNo;
    std::string dispKikiCd;     // instrument code; "" when the record has no instrument name
    std::string dispYmd, dispHm;
    std::string kensakiki;      // "(code) name"
    std::string kensaymd;       // "YYYY/MM/DD HH:MM:SS (letter) (suffix)"
    std::string kensaYmdBox;    // "YYYYMMDD" + suffix
    std::string status;         // "30 ( 送信済 )"
    std::string send;
    std::string message;        // error text of the record
    std::string order;          // KOMOKU04
    std::string gazou;          // "画像ﾌｧｲﾙ名： " + file name
    std::string other;          // rack position of instrument 2360
    std::optional<std::string> barcode;   // caption of the barcode line when the record has one
    int examinerPosition = 1;   // 1-based position in the examiner combo
    int countPosition = -1;     // 1-based position in the count combo, -1 for none
    std::string examinerKey;    // KOMOKU06 as stored (it may name no examiner of the list)
    std::string countText;      // KOMOKU08 as stored (it may name no entry of the list)
    std::string kanjyaId;       // patient ID as stored
};

HeaderView BuildHeaderView(const Row& head, const std::vector<Examiner>& examiners);

// Estimated GFR (Japanese equation from serum creatinine) for the record's examination date.
// Returns nullopt when the value must stay as it is (creatinine or age not a positive number),
// "" when it cannot be computed (no eight-digit birth date, sex neither "1" nor "2").
std::optional<std::string> EgfrText(std::string_view creatinine, std::string_view birthYmd,
                                    std::string_view examYmd, std::string_view sex);

// Removes leading and trailing half-width blanks, as the windows do with typed text.
std::string TrimText(std::string_view s);

// Whether a date box begins with a calendar date "YYYYMMDD" (what follows is the record's note).
bool BoxHoldsDate(std::string_view box);

} // namespace qz::detail
