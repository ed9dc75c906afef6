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

} // namespace qz::parsers
