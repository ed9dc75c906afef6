#pragma once
// The J-DOME registry record: 84 columns, column i stored under item code 2380000 + 10 × i, each
// bound to one answer control of the entry window. The window keeps the state of its answer
// controls in a JdomeControls (plain data: texts, chosen options, ticked boxes) and copies it to
// and from its widgets; the two directions between stored values and controls work on it:
//
//   JdomeFormReset(c);                                   // before every load and every copy
//   for (auto& [code, value] : rows) KomokuDisp(c, code, value, copyFlg);   // stored -> controls
//   std::string v = JdomeAnswerGet(c, column);           // controls -> stored (the store)
//
// Value forms: an option group stores the chosen member's number ("1" to "11", "0" for none), a
// check box "1"/"0", a text box its text as typed (untrimmed).
#include "main/healthcheck/ItemBinding.h"

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::jdome {

inline constexpr int kJdomeItemCount = 84;
inline constexpr const char* kJdomeKikiCd = "2380";
inline constexpr const char* kConsentBox = "ChkDoui";
inline constexpr const char* kUrineProteinGroup = "OpNyou";

// How a stored value reaches a column's control.
enum class AnswerKind {
    Consent,  // ChkDoui: "1" ticks, anything else unticks; a copy always leaves it unticked
    Text,     // a text box: the value as it is
    Reset,    // an option group: cleared, then the member the value names (none when it names none)
    Exact,    // an option group: the member the value names; any other value leaves the group as it is
    Check,    // one box of a check-box array: "1" ticks it; anything else leaves it as it is
};

struct JdomeColumn {
    qz::healthcheck::ItemDef item;  // code, name (stored as KENSANAME), unit (TANI)
    std::string_view control;       // "ChkDoui", "TxtCm", "OpTuuin", "ChkShindanN", ...
    AnswerKind kind;
    int member = 0;                 // Check: the box's number in its array, from 1
};

// The 84 columns; column i at index i.
std::span<const JdomeColumn> JdomeColumns();
// The column stored under `code` (exact text), or null.
const JdomeColumn* JdomeColumnOfCode(std::string_view code);

// An option group or a check-box array of the answer area with its members' captions.
struct AnswerGroup {
    std::string_view control;
    bool options;                                // true: option group (one member), false: check boxes
    std::span<const std::string_view> captions;  // member 1 at index 0
};
// The 33 option groups and the 6 check-box arrays in column order.
std::span<const AnswerGroup> JdomeGroups();
const AnswerGroup* JdomeGroup(std::string_view control);
// The 13 text boxes of the record in column order ("TxtCm", "TxtKg", "TxtBP1" ... "TxtALB").
std::span<const std::string_view> JdomeTextBoxes();

// The state of the window's answer controls. A text box not in `texts` is empty (setText of ""
// removes it), a group not in `chosen` has no member chosen.
struct JdomeControls {
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, int, std::less<>> chosen;
    std::set<std::pair<std::string, int>, std::less<>> ticked;  // (array, member)
    bool consent = false;

    std::string text(std::string_view box) const;
    void setText(std::string_view box, std::string value);
    int choice(std::string_view group) const;
    void choose(std::string_view group, int member);  // 0 clears the group
    bool isTicked(std::string_view array, int member) const;
    void tick(std::string_view array, int member, bool on);
    bool operator==(const JdomeControls&) const = default;
};

// Empties the 13 text boxes, clears every option group and unticks every check-box array; the
// consent box stays as it is.
void JdomeFormReset(JdomeControls& c);

// Puts one stored item into its control (the kinds above). A code outside the table changes
// nothing. copyFlg 1: the items come from a past record being copied (consent ends unticked).
void KomokuDisp(JdomeControls& c, std::string_view code, std::string_view value, int copyFlg);
// Every stored row (code, value) in RENBAN order whose code and value are both non-empty.
void JdomeBodyShow(JdomeControls& c, std::span<const std::pair<std::string, std::string>> rows, int copyFlg);

// The stored text of column 0..83; "" outside.
std::string JdomeAnswerGet(const JdomeControls& c, int column);
// The 84 values in column order.
std::vector<std::string> JdomeAnswers(const JdomeControls& c);

// The urine-protein member (1 "－" ... 5 "３＋以上") a fetched value names, compared whole;
// 0 for any other value.
int UrineProteinMember(std::string_view value);

} // namespace qz::jdome
