// COAG2 (0100) and CGO2 (0270): one fixed-column record with a sample number, a patient ID and
// five values (time, activity, ratio, INR, concentration).
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"

namespace qz::parsers::coagulation {

namespace {

struct Cell {
    ItemDef item;
    std::size_t col, width;
};

// `blankGivesNoLine`: COAG2 leaves out an item without a value, CGO2 writes it empty.
void FiveValueRecord(ParseRun& run, const Cell (&cells)[5], bool exactLength, bool blankGivesNoLine)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    if (!exactLength)
        run.line.KensaHm = Mid(run.Stamp(), 9, 6); // the instrument sends no time: the reception's
    run.OpenResultFile();
    const std::size_t length = CharLen(record);
    if (length == 0) {
        run.NoData();
    } else if (exactLength && length != 52) {
        run.WriteErrorLine("受信レコード長エラー:" + std::to_string(length) + "バイト");
    } else {
        Columns c(record);
        run.line.KentaiNo = Trim(c.Mid(6, 6));
        run.SetPatientId(c.Mid(14, 10));
        CellOpts opts;
        opts.trimValue = true; // the decimals are the value's own, not the field's blanks
        opts.readFlag = false;
        opts.skipBlank = blankGivesNoLine;
        for (const Cell& cell : cells)
            EmitCell(run, cell.item, c.Mid(cell.col, cell.width), {}, opts);
    }
    run.HandOver();
}

} // namespace

void COAG2Edit(ParseRun& run)
{
    static const Cell kCells[5] = {{{"0100010", "時間", ""}, 25, 5},
                                   {{"0100020", "ACT%", ""}, 33, 5},
                                   {{"0100030", "RATIO", ""}, 39, 4},
                                   {{"0100040", "INR", ""}, 44, 4},
                                   {{"0100050", "CONC", ""}, 49, 4}};
    FiveValueRecord(run, kCells, true, true);
}

void CGO2Edit(ParseRun& run)
{
    static const Cell kCells[5] = {{{"0270010", "PT", "秒"}, 25, 5},
                                   {{"0270020", "PT-ACT", "%"}, 33, 5},
                                   {{"0270030", "PT-RATIO", ""}, 39, 4},
                                   {{"0270040", "PT-INR", ""}, 44, 4},
                                   {{"0270050", "PT-CONC", ""}, 49, 4}};
    FiveValueRecord(run, kCells, false, false);
}

} // namespace qz::parsers::coagulation
