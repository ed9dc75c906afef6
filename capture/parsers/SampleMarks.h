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
// What came before the first patient record belongs to it, as SampleMarks counts. Formats without
// patient records mark each sample's start (a result element, a measurement) the same way, and
// the patient ID held, too.
class HeldSince {
public:
    void Patient() { ++patients_; }
    void Ordered() { ordered_ = Current(); }
    void Dated() { dated_ = Current(); }
    void Named() { named_ = Current(); }
    // The sample number, the date, or the patient ID held came under an earlier patient record.
    bool OrderedBefore() const { return Before(ordered_); }
    bool DatedBefore() const { return Before(dated_); }
    bool NamedBefore() const { return Before(named_); }

private:
    int Current() const { return patients_ > 0 ? patients_ : 1; }
    bool Before(int mark) const { return mark >= 0 && mark != Current(); }
    int patients_ = 0, ordered_ = -1, dated_ = -1, named_ = -1;
};

} // namespace qz::parsers
