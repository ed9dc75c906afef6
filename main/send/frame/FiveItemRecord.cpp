#include "main/send/frame/FiveItemRecord.h"

namespace qz::send {

FiveItemRecords::FiveItemRecords(size_t slotWidth, std::function<std::string()> head,
                                 std::function<std::string(const std::vector<std::string>&)> tail, bool padLast)
    : main_{slotWidth, std::move(head), std::move(tail), {}}, padLast_(padLast)
{
}

FiveItemRecords& FiveItemRecords::WithPair(size_t slotWidth, std::function<std::string()> head,
                                           std::function<std::string(const std::vector<std::string>&)> tail)
{
    pair_ = Layout{slotWidth, std::move(head), std::move(tail), {}};
    return *this;
}

FiveItemRecords& FiveItemRecords::NumberedWithoutLineEnds()
{
    numbered_ = true;
    return *this;
}

void FiveItemRecords::Add(const std::string& slot, const std::string& mark, const std::string& pairSlot)
{
    if (marks_.empty()) {
        main_.current = main_.head();
        if (pair_) pair_->current = pair_->head();
    }
    main_.current += slot;
    if (pair_) pair_->current += pairSlot;
    marks_.push_back(mark);
    if (marks_.size() == 5) Close(true);
}

void FiveItemRecords::Close(bool pad)
{
    if (pad) {
        while (marks_.size() < 5) {
            main_.current += std::string(main_.width, ' ');
            if (pair_) pair_->current += std::string(pair_->width, ' ');
            marks_.push_back("");
        }
        main_.current += main_.tail(marks_);
        if (pair_) pair_->current += pair_->tail(marks_);
    }
    End(main_.current);
    if (pair_) End(pair_->current);
    marks_.clear();
}

void FiveItemRecords::End(std::string& record)
{
    if (numbered_) {
        std::string n = std::to_string(++number_);
        text_ += record + (n.size() < 2 ? "0" + n : n);
    } else {
        text_ += record + "\r\n";
    }
    record.clear();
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
        return when + AbnormalAndSlotMarks(marks) + "  ";
    };
}

std::string AbnormalAndSlotMarks(const std::vector<std::string>& marks)
{
    std::string slots;
    bool abnormal = false;
    for (const auto& m : marks) {
        slots += m.empty() ? " " : m;
        abnormal = abnormal || !m.empty();
    }
    return (abnormal ? "1" : " ") + slots;
}

std::string HighLowMark(std::string_view flag)
{
    if (flag == "H") return "3";
    if (flag == "L") return "2";
    return {};
}

} // namespace qz::send
