#pragma once
// The fixed record that several targets share: a 78-character head, five item slots and an
// 18-character tail, one record per five written items. Each target gives its head, its slot
// text and its tail; the record logic (when a record starts, is padded and is written) is here.
#include <functional>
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

    void Add(const std::string& slot, const std::string& mark = "");
    // Every record written so far and the last one, each ended by CR LF.
    std::string Finish();

private:
    void Close(bool pad);
    size_t width_;
    std::function<std::string()> head_;
    std::function<std::string(const std::vector<std::string>&)> tail_;
    bool padLast_;
    std::string current_;
    std::vector<std::string> marks_;
    std::string text_;
};

// The tail of eighteen blanks.
std::string BlankTail(const std::vector<std::string>&);

using RecordTail = std::function<std::string(const std::vector<std::string>&)>;
// The tail of the 256-byte records that carry marks: `when` (the date and the hour, 10 bytes), "1"
// when any slot is marked (else a blank), each slot's mark (a blank for none) and two blanks.
RecordTail MarkedTail(std::string when);
// A slot's mark for a high or low flag: "3" for "H", "2" for "L", none otherwise.
std::string HighLowMark(std::string_view flag);

} // namespace qz::send
