#include "capture/common/StartTables.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/ItemTables.h"

#include <initializer_list>
#include <string_view>

namespace qz::capture {
namespace {

// The plain tables: code, where the table goes, its loader. A code may have several rows.
struct TableRow {
    std::string_view code;
    SettingsTable StartTables::*table;
    SettingsTable (*load)(const std::filesystem::path&);
};

constexpr TableRow kTableRows[] = {
    {"9000", &StartTables::option9000, OptionLoad9000},
    {"9000", &StartTables::option9000_2, OptionLoad9000_2},
    {"9030", &StartTables::option9030, OptionLoad9030},
    {"1350", &StartTables::option1350, OptionLoad1350},
    {"1380", &StartTables::option1380, OptionLoad1380},
    {"1720", &StartTables::option1720, OptionLoad1720},
    {"1721", &StartTables::option1720, OptionLoad1720},
    {"2190", &StartTables::option2190, OptionLoad2190},
    {"1730", &StartTables::data1730, DataLoad1730},
    {"2760", &StartTables::data2760, DataLoad2760},
    {"2770", &StartTables::data2770, DataLoad2770},
    {"3000", &StartTables::komoku3000, KomokuLoad3000},
    {"3150", &StartTables::komoku3150, KomokuLoad3150},
    {"1610", &StartTables::komoku1610, KomokuLoad1610},
    {"2140", &StartTables::option2140, OptionLoad2140},
    {"2360", &StartTables::komoku, KomokuLoad},
};

// The 3100 analyser's item table, with the lines that tell what it holds.
SettingsTable LoadKomoku2990(const CaptureContext& ctx)
{
    bool missing = false;
    SettingsTable t = KomokuLoad2990(ctx.baseFolder, &missing);
    const std::string rest = ctx.Code4() + ":" + ctx.Now().LogText();
    if (missing)
        LogPaneAndFile(ctx, "検査項目データなし --  " + rest, "検査項目データなし -- " + rest);
    else
        LogPaneAndFile(ctx, "検査項目データ受信 --  " + std::to_string(t.Count()) + " " + rest,
                       "検査項目データ受信 -- " + std::to_string(t.Count()) + " " + rest);
    return t;
}

} // namespace

StartTables LoadStartTables(const CaptureContext& ctx)
{
    const std::filesystem::path base(ctx.baseFolder);
    const std::string code = ctx.Code4();
    StartTables t;
    for (const TableRow& row : kTableRows)
        if (row.code == code) t.*row.table = row.load(base);
    if (code == "1570") t.history1570 = OptionLoad1570(base);
    if (code == "2990") t.komoku2990 = LoadKomoku2990(ctx);
    if (code == "9017" || code == "9018") t.seq = SeqLoad(ctx);
    for (const SettingsTable* table : std::initializer_list<const SettingsTable*>{
             &t.option9000, &t.option9000_2, &t.option9030, &t.option1350, &t.option1380, &t.option1720, &t.option2190,
          &t.history1570.Table(), &t.data1730, &t.data2760, &t.data2770, &t.komoku1610, &t.komoku3000, &t.komoku3150,
          &t.komoku, &t.option2140, &t.komoku2990, &t.seq.table})
        LogRefusedLines(ctx, *table, t.refusalsLogged);
    return t;
}

} // namespace qz::capture
