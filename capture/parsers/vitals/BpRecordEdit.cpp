// The OMRON HBP-9020/9021 blood-pressure monitors (2020, one comma-separated record per
// measurement) and the analysis result of the FCP-8000 electrocardiographs (3030, fixed columns).
#include "capture/common/SafeName.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/VitalsParsers.h"

#include <span>

namespace qz::parsers::vitals {

namespace {

// A fixed-column field of a record.
struct ColumnItem {
    std::size_t col, width;
    ItemDef item;
};

// Raw save, defaults and the result file; an empty record is answered with the no-data line and
// handed over (false: the parser is done).
bool BeginRecord(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.OpenResultFile();
    return !run.EndIfNoData(record);
}

} // namespace

void HBP9020Edit(ParseRun& run)
{
    static constexpr ItemDef kItems[] = {{"2020010", "収縮期血圧", "mmHg"},
                                         {"2020020", "平均血圧", "mmHg"},
                                         {"2020030", "拡張期血圧", "mmHg"},
                                         {"2020040", "脈拍数", ""}};
    if (!BeginRecord(run))
        return;
    const std::string& record = run.Record(0);
    std::vector<std::string> f = Split(record, ',');
    if (f.size() < 8) {
        run.Malformed(record, "HBP-9020レコードの項目数不正(" + std::to_string(f.size()) + "項目、正しくは8項目)");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    for (std::string& field : f)
        field = Trim(field);
    run.line.KensaYmd = RemoveAll(f[2], "/");
    run.line.KensaHm = RemoveAll(f[3] + "00", ":");
    run.SetPatientId(f[1]);
    run.line.KanjyaId = NormalPatientId(run.line.KanjyaId);
    for (std::size_t i = 0; i < std::size(kItems); ++i)
        EmitReading(run, kItems[i], f[4 + i]);
    run.HandOver(EmptyFile::HandOver);
}

void FCP8000Edit(ParseRun& run)
{
    // The electrical axis keeps the unit "ms" the instrument's table gives it.
    static constexpr ColumnItem kItems[] = {
        {43, 4, {"3030020", "HR", "bpm"}}, {47, 4, {"3030030", "RR", "ms"}},         {51, 4, {"3030040", "PR", "ms"}},
        {55, 4, {"3030050", "QRS", "ms"}}, {59, 4, {"3030060", "AXIS", "ms"}},       {63, 4, {"3030070", "QT", "ms"}},
        {67, 4, {"3030080", "Qtc", "ms(換算)"}}, {71, 4, {"3030090", "V1_Sa", "mV"}},
    };
    static constexpr ItemDef kV5{"3030100", "V5_Ra", "mV"}, kV6{"3030110", "V6_Ra", "mV"};
    if (!BeginRecord(run))
        return;
    const std::string& record = run.Record(0);
    const Columns c(record);
    run.line.KensaYmd = "20" + capture::ZeroPad(Trim(c.Mid(3, 6)), 6);
    run.line.KensaHm = capture::ZeroPad(Trim(c.Mid(9, 6)), 6);
    run.SetPatientId(Trim(c.Mid(15, 10)) + Trim(c.Mid(197, 2)));
    if (c.Len() >= 2) {
        const std::string code = c.At(2);
        const std::string condition = code == "0" ? "安静時" : code == "1" ? "負荷中" : code == "2" ? "負荷後" : code;
        BeginItem(run, {"3030010", "種別", ""}, {});
        run.line.KensaDt = FullWidthSigns(condition);
        run.WriteItem();
    }
    for (const ColumnItem& k : kItems)
        EmitReading(run, k.item, c.Mid(k.col, k.width));
    EmitReading(run, Trim(c.At(75)) == "5" ? kV5 : kV6, c.Mid(76, 4));
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::vitals
