#pragma once
// The refraction and keratometry chart of one eye examination: one 355-field line beside the
// result file, named by ResultFileName2 in JyusinDataPath2 (ResultFileName3 with a middle text for
// the writers that name it so). Every result line of the examination carries its path in GazouFile.
//
// Usage:
//   EyeChart chart;
//   chart.date = "2013_04_05";                       // separators become "/"
//   chart.right.ref = {"-1.25", "-0.50", "180"};
//   chart.right.refReadings.push_back({"-1.25", "-0.50", "180"});
//   std::optional<std::filesystem::path> side = WriteEyeSideFile(run, chart);  // only with data
//   if (side) run.line.GazouFile = side->string();
//
// Values are written as given (a "," inside one becomes "，", line breaks are dropped); empty values
// give empty fields. Readings are numbered from
// `firstNumber`; ten groups per eye and kind are always written, and with `moreGroups` each reading
// past the tenth adds a group (the line grows by 4 or 11 fields per group).
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::eye {

// One keratometry reading: radius, power and axis of both meridians, and the corneal cylinder.
struct Kerato {
    std::string r1Radius, r1Power, r1Axis;
    std::string r2Radius, r2Power, r2Axis;
    std::string cylPower, cylAxis;
};

// One refraction reading.
struct Refraction {
    std::string sphere, cylinder, axis;
};

struct EyeChartSide {
    Kerato kerato;  // representative keratometry
    Refraction ref; // representative refraction
    std::vector<Kerato> keratoReadings;
    std::vector<Refraction> refReadings;
    std::string se; // spherical equivalent
};

struct EyeChart {
    std::string date; // the instrument's date; "_", "-" and "." become "/"
    EyeChartSide right, left;
    std::string pd, vd;
    int firstNumber = 0;     // number of the first reading group (0 or 1)
    bool moreGroups = false; // readings past the tenth add groups instead of being left out
};

// The chart line (without line end). Readings past the tenth are left out unless `moreGroups`.
std::string EyeSideLine(const EyeChart& chart);

// Readings of the chart that the line leaves out (past the tenth without `moreGroups`).
int ReadingsLeftOut(const EyeChart& chart);

// Names the side file (ResultFileName2, or ResultFileName3 with `middle`), writes the line whole and
// returns its path. A name that cannot be made or a file that cannot be written is reported as the
// run's failure and gives nullopt.
std::optional<std::filesystem::path> WriteEyeSideFile(ParseRun& run, const EyeChart& chart,
                                                      std::string_view middle = {});

} // namespace qz::parsers::eye
