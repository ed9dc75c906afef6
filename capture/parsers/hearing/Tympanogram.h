#pragma once
// The RION tympanometers (RS-33, RS-41, RS-M1): one record per ear becomes a curve of pressure
// against compliance; the curves of both ears are merged in memory into one tympanogram side
// file, or one ear's curve is written alone. The acoustic-reflex records of RS-33 and RS-M1
// become the reflex side file. The models differ in columns and a few rules, which TympanoModel
// names; the file layouts are shared.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"

#include <string>
#include <vector>

namespace qz::parsers::hearing {

struct TympanoModel {
    const char* name;          // "RS-33", "RS-41", "RS-M1": the files' first word
    std::size_t sweepCol;      // sweep code (3 characters)
    int sweepOffset;           // subtracted from the code to give the sweep figure
    std::size_t stepCol;       // pressure step in hundredths of daPa (4 characters)
    std::size_t earCol;        // "R" right, any other character left
    std::size_t pvtCol;        // ear-canal volume in thousandths of mL (4 characters)
    bool pvtAsSent;            // the PVT line shows the four characters as sent (else mL, 2 decimals)
    bool scInThousandths;      // S.C. sent in thousandths of mL (shown in mL, 2 decimals)
    bool hasGrad;              // a gradient field follows the peak pressure
    std::size_t firstSample;   // comma field of the first sample (0-based)
    bool deepEndPoint;         // a -400 end point for the long sweep
    std::size_t maxPoints;     // points one ear may hold, the end point included
    bool emptyIsNoSample;      // an empty sample field is no sample (else it is no number)
};

extern const TympanoModel kRS33;
extern const TympanoModel kRS41;
extern const TympanoModel kRSM1;

struct TympanoPoint {
    std::string pressure, compliance;
};

// One ear's curve and header values.
struct TympanoEar {
    bool right = false;
    std::string earChar;
    std::string pvt, sc, peak, grad;  // header texts
    int sweepFigure = 0;
    bool sweepKnown = false;
    std::vector<TympanoPoint> points; // in sample order, +200 first, the end point last
    std::size_t skipped = 0;          // sample fields that were no number
    bool overflow = false;            // more samples than the model's points
    std::string notNumber;            // the first of sweep code, peak and gradient that is no number
};

TympanoEar ReadTympanoEar(const std::string& record, const TympanoModel& model);

// The nine header lines and the point lines (lowest pressure first) of one ear, as the merge
// reads them.
std::vector<std::string> CurveLines(const TympanoEar& ear, const TympanoModel& model);

// The two-ear side file: header lines joined, points merged by whole-number pressure, closing
// line. `skipAbove6` drops points above 6 mL (logged through `dropped`).
std::vector<std::string> MergeEars(const std::vector<std::string>& right, const std::vector<std::string>& left,
                                   bool deepClose);

// The one-ear side file.
std::vector<std::string> OneEarLines(const TympanoEar& ear, const TympanoModel& model);

} // namespace qz::parsers::hearing
