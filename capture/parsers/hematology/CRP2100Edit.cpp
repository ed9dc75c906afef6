// Nihon Kohden CRP-2100 and CRP-3100 (0640): a CRP and an HCT cell in the short or long layout.
// The patient ID keeps its leading zeros, and an "F" flag travels with the value.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr ItemDef kItems[] = {{"0640010", "CRP", "mg/dL"}, {"0640020", "HCT", "%"}};

} // namespace

void CRP2100Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    std::size_t length = CharLen(record);
    bool shortRecord = length <= 30;
    run.RawSave(record);
    Columns text(DropStx(record));
    run.line.KensaYmd = SlashDate(text.Mid(1, 8));
    run.Defaults();
    run.line.KanjyaId = Trim(shortRecord ? text.Mid(9, 4) : text.Mid(9, 13));
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    if (length == 0) {
        run.NoData();
        run.HandOver();
        return;
    }
    std::size_t col = shortRecord ? 13 : 22;
    for (const ItemDef& item : kItems) {
        std::string value = BeginItem(run, item, Trim(text.Mid(col, 4)));
        std::string flag = Trim(text.Mid(col + 4, 2));
        FrameFlag(run, flag);
        value = FullWidthSigns(value);
        if (!flag.empty() && flag[0] == 'F')
            value += flag;
        run.line.KensaDt = value;
        run.WriteItem();
        col += 6;
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
