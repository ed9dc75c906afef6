#pragma once
// The answer area of the J-DOME entry window as data: per tab, top to bottom, each question's label
// and its answer control (an option group or check-box row of the record, JdomeRecord.h, or text
// boxes with unit labels). FormJdome builds its tabs from these rows; member n of group "OpTuuin"
// is the widget "OpTuuin<n>", of check-box row "ChkToounyo" the box "ChkToounyo<n>".
#include <array>
#include <string_view>
#include <vector>

namespace qz::jdome {

enum class RowKind {
    Group,  // an option group or a row of check boxes (JdomeGroup names its members)
    Boxes,  // text boxes, each with its caption before and its unit after
};

struct AnswerBox {
    std::string_view caption;  // the box's question
    std::string_view name;     // TxtCm ...
    std::string_view unit;     // unit label text
    std::string_view unitName; // object name of the unit label ("" unnamed)
};

struct AnswerRow {
    std::string_view label;        // the question ("" for a line of boxes)
    std::string_view control;      // group name (Group)
    int perLine = 0;               // members per line (0: all on one line)
    std::vector<AnswerBox> boxes;  // Boxes
    // A caption left of the label that stands for this row and the next one: shown on the first,
    // kept as room (not shown) on the second so both labels line up after it.
    std::string_view side;
    bool sideShown = false;
    RowKind kind() const { return boxes.empty() ? RowKind::Group : RowKind::Boxes; }
};

inline constexpr int kJdomeTabCount = 7;
inline constexpr std::array<std::string_view, kJdomeTabCount> kJdomeTabCaptions = {
    "特性１、２", "指導・他科", "合併症", "疾患", "血液検査・尿", "処方", "その他"};

// The rows of tab `tab` (0 to 6).
const std::vector<AnswerRow>& JdomeTabRows(int tab);

} // namespace qz::jdome
