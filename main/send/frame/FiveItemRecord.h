#pragma once
// The fixed record that several targets share: a 78-character head, five item slots and an
// 18-character tail, one record per five written items. Each target gives its head, its slot
// text and its tail; the record logic (when a record starts, is padded and is written) is here.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::send {

class FiveItemRecords {
public:
    // `head` is asked for when a record's first item arrives; `tail` gets the marks of the
    // record's five slots ("" for an empty slot). `padLast`: a last record of fewer than five items
    // gets its empty slots and its tail (one target leaves them off in one of its formats).
    FiveItemRecords(size_t slotWidth, std::function<std::string()> head,
                    std::function<std::string(const std::vector<std::string>&)> tail, bool padLast = true);

    // A second record after each record, with its own head, slots of `slotWidth` and tail (gets
    // the same marks): the items' second slots, given to Add as `pairSlot`.
    FiveItemRecords& WithPair(size_t slotWidth, std::function<std::string()> head,
                              std::function<std::string(const std::vector<std::string>&)> tail);
    // Each record ends with its number in the text (from "01", at least two digits) instead of a
    // line end: the target reads the records by their width.
    FiveItemRecords& NumberedWithoutLineEnds();

    void Add(const std::string& slot, const std::string& mark = "", const std::string& pairSlot = "");
    // Every record written so far and the last one, each ended by CR LF (or its number).
    std::string Finish();

private:
    struct Layout {
        size_t width;
        std::function<std::string()> head;
        std::function<std::string(const std::vector<std::string>&)> tail;
        std::string current;
    };
    void Close(bool pad);
    void End(std::string& record);
    Layout main_;
    std::optional<Layout> pair_;
    bool padLast_;
    bool numbered_ = false;
    size_t number_ = 0;
    std::vector<std::string> marks_;
    std::string text_;
};

// The tail of eighteen blanks.
std::string BlankTail(const std::vector<std::string>&);

using RecordTail = std::function<std::string(const std::vector<std::string>&)>;
// The tail of the 256-byte records that carry marks: `when` (the date and the hour, 10 bytes), "1"
// when any slot is marked (else a blank), each slot's mark (a blank for none) and two blanks.
RecordTail MarkedTail(std::string when);
// The "1" of a record with a marked slot (else a blank), then each slot's mark (a blank for none).
std::string AbnormalAndSlotMarks(const std::vector<std::string>& marks);
// A slot's mark for a high or low flag: "3" for "H", "2" for "L", none otherwise.
std::string HighLowMark(std::string_view flag);

} // namespace qz::send
