#include "capture/parsers/hematology/Mek7300Record.h"

namespace qz::parsers::hematology {

namespace {

// Table H: block column of each value (the flag follows at +4).
struct HeaderItem {
    ItemDef item;
    int column;
};

constexpr HeaderItem kHeaderItems[] = {
    {{"1290010", "WBC", "x10*2/μL"}, 35},   {{"1290020", "NE%", "%"}, 41},
    {{"1290030", "LY%", "%"}, 47},          {{"1290040", "MO%", "%"}, 53},
    {{"1290050", "EO%", "%"}, 59},          {{"1290060", "BA%", "%"}, 65},
    {{"1290070", "NE", "x10*2/μL"}, 71},    {{"1290080", "LY", "x10*2/μL"}, 77},
    {{"1290090", "MO", "x10*2/μL"}, 83},    {{"1290100", "EO", "x10*2/μL"}, 89},
    {{"1290110", "BA", "x10*2/μL"}, 95},    {{"1290120", "RBC", "x10*4/μL"}, 101},
    {{"1290130", "HGB", "g/dL"}, 107},      {{"1290140", "HCT", "%"}, 113},
    {{"1290150", "MCV", "fL"}, 119},        {{"1290160", "MCH", "pg"}, 125},
    {{"1290170", "MCHC", "mMg/dL"}, 131},   {{"1290180", "RDW-CV", "%"}, 137},
    {{"1290190", "PLT", "x10*4/μL"}, 143},  {{"1290200", "PCT", "%"}, 149},
    {{"1290210", "MPV", "fL"}, 155},        {{"1290220", "PDW", "%"}, 161},
    {{"1290185", "RDW-SD", "fL"}, 183},     {{"1290115", "IG", "x10*2/μL"}, 190},
    {{"1290065", "IG%", "%"}, 197},
};
constexpr ItemDef kCrpHct[] = {{"1290230", "CRP", "mg/dL"}, {"1290240", "HCT", "%"}};

void HeaderRecord(ParseRun& run, const Columns& text, bool withChm)
{
    run.line.KentaiNo = Trim(text.Mid(67, 10));
    std::size_t start = text.Mid(93, 6) == "V03-01" ? 114 : 120;
    auto block = [&](std::size_t col, std::size_t width) { return text.Mid(col + start - 1, width); };
    run.line.KensaYmd = Trim(block(1, 8));
    std::string time = Trim(block(14, 6));
    std::string sample = run.line.KentaiNo;
    run.Defaults();
    run.line.KensaHm = time; // the record's own time and sample number, blank or not
    run.line.KentaiNo = sample;
    run.OpenResultFile();
    run.SetPatientId(block(20, 15));
    CellOpts opts;
    opts.trimValue = true;
    opts.skipBlank = true;
    std::size_t count = withChm ? 22 : 25;
    for (std::size_t i = 0; i < count; ++i) {
        ItemDef item = kHeaderItems[i].item;
        if (withChm && i == 17)
            item.name = "RDW";
        std::size_t col = static_cast<std::size_t>(kHeaderItems[i].column);
        EmitCell(run, item, block(col, 4), block(col + 4, 2), opts);
    }
}

void CrpHctRecord(ParseRun& run, const Columns& text)
{
    run.line.KensaYmd = SlashDate(Trim(text.Mid(1, 8)));
    run.Defaults();
    run.OpenResultFile();
    if (text.Len() == 0) {
        // An empty reception gets the ErrorLine its sibling routines write, not two blank items.
        run.NoData();
        return;
    }
    run.SetPatientId(text.Mid(9, 13));
    CellOpts opts;
    opts.fullWidth = false;
    opts.crpName = true;
    std::size_t col = 22;
    for (const ItemDef& item : kCrpHct) {
        EmitCell(run, item, text.Mid(col, 4), text.Mid(col + 4, 2), opts);
        col += 6;
    }
}

} // namespace

void Mek7300Edit(ParseRun& run, bool withChm)
{
    const std::string& record = run.Record(0);
    std::size_t length = CharLen(record);
    std::string text = DropStx(record);
    Columns cols(text);
    if (cols.Mid(1, 3) == "EXP")
        return;
    run.RawSave(text);
    if (length >= 50 && (length < 100 || cols.Mid(1, 3) != "MEK"))
        return; // not a result record of this analyser: only the raw save remains
    if (length >= 100) {
        HeaderRecord(run, cols, withChm);
    } else if (withChm) {
        NkChmRecord(run, record, NkChmModel({}, {"1290230", "CRP", "mg/dL"}, {"1290250", "HbA1c", "%"}, false), true);
    } else {
        CrpHctRecord(run, cols);
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
