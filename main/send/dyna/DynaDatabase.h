#pragma once
// DYNA's own database: the visit look-up, the birth data, the mark notation and the row routines
// that put one examination's values into DYNA's tables.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/send/dyna/Odbc.h"

namespace qz::send {

class TargetPlan;

struct DynaVisit {
    std::string chartNo;
    std::string visitCode;
};

// The patient's visit of the day with the highest chart number of the patient ID's range
// (ID followed by 0..9); nullopt when none or when the search fails.
std::optional<DynaVisit> DynaJyusinGet(OdbcConnection& db, std::string_view patientId, std::string_view ymd);

// DYNA's notation of a qualitative urine mark; kind "2" leaves `result` as it was for other texts.
void TeiseiMarkDyna(std::string_view kind, std::string_view mark, std::string& result);

// Western year of an era letter and year ("R", "2" -> "2020"); empty when not convertible.
std::string WarekiToSeireki(std::string_view era, std::string_view year);

// Whole years and the months since the last birthday; 0/0 when a date is not eight characters,
// nothing when an eight-character date holds other than digits.
struct Age {
    int years = 0;
    int months = 0;
};
std::optional<Age> AgeAt(std::string_view birthYmd, std::string_view refYmd);

// Standard weight (22 x height in metres squared, one decimal) and degree of obesity in per cent.
// nullopt when the standard weight rounds to 0.
struct StandardWeight {
    double sw = 0;
    double ob = 0;
};
std::optional<StandardWeight> StandardWeightOf(double heightCm, double weightKg);

struct DynaVitals {
    std::string height, weight, bmi, systolic, diastolic, pulse;
};
struct DynaUrine {
    std::string protein, glucose, blood, urobilinogen, ph, leukocytes, ketones;
};

// Row routines. Each returns an empty text when every row it had to write was written, else what
// failed (the rows saved before stay). `withTime`: key OutMode "1" of section DYNA. An age that
// cannot be counted from the patient's birth data is shown through `showError` (message, title)
// and the growth row keeps its stored age. The rows it updates are the same rows when it runs again;
// the chart lines it adds take their positions from a pending send's `plan`, so that a send made
// again after a kill adds only the lines that are not there.
std::string DynaSyojyoSet(OdbcConnection& db, const DynaVisit& v, std::string_view ymd, std::string_view hms,
                          const DynaVitals& x, bool withTime, bool bloodPressure, bool chartText,
                          const std::function<void(const std::string&, const std::string&)>& showError = {},
                          TargetPlan* plan = nullptr);
std::string DynaKenyouSet(OdbcConnection& db, const DynaVisit& v, std::string_view ymd, const DynaUrine& u);

} // namespace qz::send
