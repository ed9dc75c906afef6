#include "main/send/frame/FiveItemRecord.h"

namespace qz::send {

FiveItemRecords::FiveItemRecords(size_t slotWidth, std::function<std::string()> head,
                                 std::function<std::string(const std::vector<std::string>&)> tail, bool padLast)
    : width_(slotWidth), head_(std::move(head)), tail_(std::move(tail)), padLast_(padLast)
{
}

void FiveItemRecords::Add(const std::string& slot, const std::string& mark)
{
    if (marks_.empty()) current_ = head_();
    current_ += slot;
    marks_.push_back(mark);
    if (marks_.size() == 5) Close(true);
}

void FiveItemRecords::Close(bool pad)
{
    if (pad) {
        while (marks_.size() < 5) {
            current_ += std::string(width_, ' ');
            marks_.push_back("");
        }
        current_ += tail_(marks_);
    }
    text_ += current_ + "\r\n";
    current_.clear();
    marks_.clear();
}

std::string FiveItemRecords::Finish()
{
    if (!marks_.empty()) Close(padLast_);
    return text_;
}

std::string BlankTail(const std::vector<std::string>&) { return std::string(18, ' '); }

RecordTail MarkedTail(std::string when)
{
    return [when = std::move(when)](const std::vector<std::string>& marks) {
        std::string slots;
        bool abnormal = false;
        for (const auto& m : marks) {
            slots += m.empty() ? " " : m;
            abnormal = abnormal || !m.empty();
        }
        return when + (abnormal ? "1" : " ") + slots + "  ";
    };
}

std::string HighLowMark(std::string_view flag)
{
    if (flag == "H") return "3";
    if (flag == "L") return "2";
    return {};
}

} // namespace qz::send
