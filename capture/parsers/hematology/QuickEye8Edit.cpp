// Technomedica Quick eye-8 (1470): 30, 60 and 120 minute values; the result code of field 1
// becomes the comment of every line.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/QuickEyeRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr EsrItem kItems[] = {
    {{"1470010", "血沈(30)", "mm"}, 9},
    {{"1470020", "血沈(60)", "mm"}, 10},
    {{"1470030", "血沈(120)", "mm"}, 11},
};

} // namespace

void QuickEye8Edit(ParseRun& run) { QuickEyeRecordEdit(run, kItems, true, EmptyFile::Delete); }

} // namespace qz::parsers::hematology
