// Technomedica Quick eye (0840): 30, 60 and 120 minute values and the ESR.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/QuickEyeRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr EsrItem kItems[] = {
    {{"0840010", "血沈(30)", ""}, 9},
    {{"0840020", "血沈(60)", ""}, 10},
    {{"0840030", "血沈(120)", ""}, 11},
    {{"0840040", "血沈", ""}, 12},
};

} // namespace

void QuickEyeEdit(ParseRun& run) { QuickEyeRecordEdit(run, kItems, false, EmptyFile::HandOver); }

} // namespace qz::parsers::hematology
