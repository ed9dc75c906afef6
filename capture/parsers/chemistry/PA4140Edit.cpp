// ARKRAY PA-4140 blood ammonia analyser (1940): the records of a report joined and read by column;
// the measurement mode chooses the items.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

void PA4140Edit(ParseRun& run)
{
    std::string joined;
    const auto& records = run.Input().records;
    for (std::size_t k = 0; k < records.size(); ++k) {
        run.RawSaveWithRunStamp(records[k], static_cast<int>(k));
        if (CharLen(records[k]) > 5)
            joined += records[k];
    }
    const Columns c(joined);
    run.Defaults();
    run.line.KensaYmd = RemoveAll(c.Mid(34, 10), "/");
    run.line.KensaHm = RemoveAll(c.Mid(45, 5) + "00", ":");
    const std::string mode = c.Mid(51, 2);
    run.line.KentaiNo = mode + c.Mid(54, 4);
    run.OpenResultFile();
    if (run.Record(0).empty()) {
        run.NoData();
    } else if (c.Mid(2, 8) != "VPA-4140") {
        run.WriteErrorLine("検査機器が違います。" + c.Mid(2, 8));
    } else {
        run.SetPatientId(c.Mid(20, 13));
        struct Line {
            ItemDef item;
            std::size_t col, width, unitCol, unitWidth;
        };
        std::vector<Line> lines;
        if (mode == "01")
            lines = {{{"1940010", "NH3", ""}, 91, 6, 97, 7}};
        else if (mode == "02")
            lines = {{{"1940020", "NH3(AD)", ""}, 86, 5, 0, 0}, {{"1940040", "NH3(AD2)", ""}, 92, 5, 0, 0}};
        else if (mode == "03")
            lines = {{{"1940030", "NH3(反射率)", ""}, 86, 5, 98, 5}};
        if (lines.empty())
            run.NoData();
        for (const Line& l : lines) {
            const std::string unit = l.unitCol ? Trim(c.Mid(l.unitCol, l.unitWidth)) : std::string();
            EmitCell(run, {l.item.code, l.item.name, unit.c_str()}, Trim(c.Mid(l.col, l.width)), {},
                     {.readFlag = false});
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
