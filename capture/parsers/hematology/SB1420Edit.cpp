// Arkray SB-1420 and SB-1440 (1460): Nihon Kohden record layout, 18 or 19 blood count items as
// the slot's DataCnt says; items numbered under 0280.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

#include <vector>

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kEo = {"0280075", "EO", ""};
constexpr ItemDef kBlood18[] = {
    {"0280010", "WBC", "10*2/uL"}, {"0280020", "LY%", "%"},    {"0280030", "MO%", "%"},
    {"0280040", "GR%", "%"},       {"0280050", "LY", ""},      {"0280060", "MO", ""},
    {"0280070", "GR", ""},         {"0280080", "RBC", "10*4/uL"}, {"0280090", "HGB", "g/dL"},
    {"0280100", "HCT", "%"},       {"0280110", "MCV", "fL"},   {"0280120", "MCH", "pg"},
    {"0280130", "MCHC", "g/dL"},   {"0280140", "RDW", "%"},    {"0280150", "PLT", "10*4/uL"},
    {"0280160", "PCT", "%"},       {"0280170", "MPV", "fL"},   {"0280180", "PDW", "%"},
};
constexpr ItemDef kCrp = {"0280190", "CRP", "mg/dL"};

// The patient field: a 13-character ID that begins and ends with a digit and holds a blank keeps
// only what stands before the first blank.
std::string CutPatient(const std::string& field)
{
    if (CharLen(field) == 13 && field.front() >= '0' && field.front() <= '9' && field.back() >= '0' &&
        field.back() <= '9') {
        std::size_t blank = field.find(' ');
        if (blank != std::string::npos)
            return field.substr(0, blank);
    }
    return field;
}

} // namespace

void SB1420Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    std::size_t length = CharLen(record);
    run.RawSave(record);
    Columns text(DropStx(record));
    if (!NkOpen(run, text, length))
        return;
    run.SetPatientId(CutPatient(text.Mid(9, 13)));
    if (length >= 50) {
        // DataCnt is read as a number: "018" and "18.0" are 18.
        std::string count = Trim(run.Ctx().settings.dataCnt);
        const bool number = IsNumber(count);
        if (number)
            count = ShortestNumber(count);
        if (count.empty() || count == "0")
            count = "18"; // the capture program's default for an unset DataCnt
        std::vector<ItemDef> items;
        if (count == "18" || count == "19") {
            items.assign(std::begin(kBlood18), std::end(kBlood18));
            if (count == "19")
                items.insert(items.begin() + 7, kEo);
        } else if (!number) {
            run.Malformed(record, "DataCnt=" + count);
        }
        NkBloodCells(run, text, items, CellOpts{});
    } else {
        CellOpts opts;
        opts.fullWidth = false;
        opts.crpName = true;
        EmitCell(run, kCrp, text.Mid(22, 4), text.Mid(26, 2), opts);
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
