#pragma once
// The samples of an ASTM reception told by its patient and order records, for ParseRun::Sample: a
// patient record starts a new sample, and so does an order record under a patient whose sample has
// one already. Results before the first of either belong to the first sample, as do results of a
// patient sent before its order record.
#include <string>

namespace qz::parsers {

class SampleMarks {
public:
    void Patient()
    {
        if (patient_ || order_)
            ++number_;
        patient_ = true;
        order_ = false;
    }
    void Order()
    {
        if (order_)
            ++number_;
        order_ = true;
    }
    // The sample the records read now belong to, counted from 0.
    int Number() const { return number_; }

private:
    int number_ = 0;
    bool patient_ = false, order_ = false;
};

// Under which patient record the sample number and the date held were read: results of a later
// patient record that no order of its own follows would take another patient's, and are refused.
// What came before the first patient record belongs to it, as SampleMarks counts.
class HeldSince {
public:
    void Patient() { ++patients_; }
    void Ordered() { ordered_ = Current(); }
    void Dated() { dated_ = Current(); }
    // The sample number, or the date, held came under an earlier patient record.
    bool OrderedBefore() const { return ordered_ >= 0 && ordered_ != Current(); }
    bool DatedBefore() const { return dated_ >= 0 && dated_ != Current(); }

private:
    int Current() const { return patients_ > 0 ? patients_ : 1; }
    int patients_ = 0, ordered_ = -1, dated_ = -1;
};

} // namespace qz::parsers
