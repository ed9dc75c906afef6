#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

std::string NkDate(const Columns& text)
{
    return "20" + text.Mid(1, 2) + text.Mid(4, 2) + text.Mid(7, 2);
}

std::string SlashDate(const std::string& text) { return "20" + RemoveAll(text, "/"); }

void NkBloodCells(ParseRun& run, const Columns& text, std::span<const ItemDef> items,
                  const CellOpts& opts, int first)
{
    std::size_t col = static_cast<std::size_t>(first);
    for (const ItemDef& item : items) {
        EmitCell(run, item, text.Mid(col, 4), text.Mid(col + 4, 2), opts);
        col += 6;
    }
}

void NkChmRecord(ParseRun& run, const std::string& record, const NkModel& model, bool noData)
{
    Columns r(record);
    bool hba1c = r.Mid(2, 5) == "HbA1c";
    std::size_t base = hba1c ? 7 : 2; // date column; patient ID, value and flag follow it
    run.line.KensaYmd = SlashDate(r.Mid(base, 8));
    run.Defaults();
    run.OpenResultFile();
    if (r.Len() == 0 && noData) {
        run.NoData();
        return;
    }
    run.SetPatientId(r.Mid(base + 8, 13));
    CellOpts opts = model.chmOpts;
    opts.trimValue = true;
    opts.crpName = true;
    EmitCell(run, hba1c ? model.chmHbA1c : model.chmCrp, r.Mid(base + 21, 4), r.Mid(base + 25, 2), opts);
}

NkModel NkCrpModel(std::span<const ItemDef> blood, std::span<const ItemDef> crpHct)
{
    NkModel model;
    model.blood = blood;
    model.crpHct = crpHct;
    model.crpOpts.fullWidth = false;
    return model;
}

NkModel NkChmModel(std::span<const ItemDef> blood, ItemDef crp, ItemDef hba1c, bool fullWidth)
{
    NkModel model;
    model.blood = blood;
    model.shortKind = NkShort::Chm;
    model.chmCrp = crp;
    model.chmHbA1c = hba1c;
    model.chmOpts.fullWidth = fullWidth;
    return model;
}

bool NkOpen(ParseRun& run, const Columns& text, std::size_t length)
{
    run.line.KensaYmd = NkDate(text);
    run.Defaults();
    run.OpenResultFile();
    if (length > 0)
        return true;
    run.NoData();
    run.HandOver();
    return false;
}

void NkRecordEdit(ParseRun& run, const NkModel& model)
{
    const std::string& record = run.Record(0);
    std::size_t length = CharLen(record); // counts a leading STX
    if (length < static_cast<std::size_t>(model.dropBelow))
        return;
    run.RawSave(record);
    if (model.shortKind == NkShort::Chm && length < 50) {
        NkChmRecord(run, record, model, model.dropBelow == 0);
        run.HandOver();
        return;
    }
    Columns text(DropStx(record));
    if (!NkOpen(run, text, length))
        return;
    if (length >= 50 || model.shortKind == NkShort::BloodOnly) {
        run.SetPatientId(text.Mid(9, 13));
        NkBloodCells(run, text, model.blood, model.bloodOpts);
    } else {
        bool shortRecord = length < static_cast<std::size_t>(model.shortCrpBelow);
        run.SetPatientId(shortRecord ? text.Mid(9, 4) : text.Mid(9, 13));
        std::size_t col = shortRecord ? 13 : 22;
        CellOpts opts = model.crpOpts;
        opts.crpName = true;
        for (const ItemDef& item : model.crpHct) {
            EmitCell(run, item, text.Mid(col, 4), text.Mid(col + 4, 2), opts);
            col += 6;
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
