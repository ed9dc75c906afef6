// Arkray SPOTCHEM SP-4430 (0670): the printed report, one line per block file; date, patient,
// measurement mode lines and item lines by fixed columns.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

struct Item {
    std::string name, value, unit, mode;
};

const char* const kNames[] = {"BUN", "T-BIL", "GOT", "GPT", "LDH", "CPK",   "GGT",  "T-CHO", "HDL-C", "TG",  "T-PRO",
                              "CRE", "ALP",   "ALB", "UA",  "GLU", "Ca",    "AMY",  "FRA",   "IP",    "CRE2"};

void OneLineValue(const Columns& c, Item& item)
{
    if (Trim(c.Mid(7, 4)) == "OVER") {
        item.value = ">" + Trim(c.Mid(15, 6));
    } else if (Trim(c.Mid(7, 5)) == "UNDER") {
        item.value = "<" + Trim(c.Mid(15, 6));
    } else if (c.Mid(7, 10) == "CAN'T MEAS") {
        item.value = "CANT MEAS";
    } else if (c.Mid(7, 12) == "CAL.ERROR L1" || c.Mid(7, 12) == "CAL.ERROR H1") {
        item.value = c.Mid(7, 12);
    } else {
        item.value = Trim(c.Mid(8, 5));
        item.unit = Trim(c.Mid(14, 6));
    }
}

} // namespace

void SP4430Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    std::vector<Item> items;
    std::string mode;
    bool pending = false;
    std::vector<std::string> refused; // why each refused item line could not be read
    const std::vector<Block> blocks = ReadBlocks(run, 0, run.Input().blockCount, "csv");
    for (const Block& block : blocks) {
        if (block.lines.empty())
            continue;
        const std::string& line = block.lines.front();
        Columns c(line);
        if (block.n == 0) {
            run.line.KensaYmd = RemoveAll("20" + Trim(c.Mid(2, 8)), "/");
            run.line.KensaHm = RemoveAll(Trim(c.Mid(15, 5)), ":") + "00";
        } else if (block.n == 1) {
            run.SetPatientId(c.Mid(5, 10));
        } else if (Trim(c.Mid(2, 5)) == "MULTI") {
            mode = RemoveAll(RemoveAll(Trim(line), "MULTI"), ":");
        } else if (Trim(c.Mid(2, 6)) == "SINGLE" || Trim(c.Mid(3, 6)) == "SINGLE") {
            mode.clear();
        } else if (c.Len() < 10) {
            continue;
        } else if (c.Len() < 15 && !pending) {
            items.push_back({Upper(Trim(c.Mid(1, 5))), "", "", mode});
            pending = true;
        } else if (pending) {
            // Value and unit part at the line's first blank, a leading one too: then the value is
            // empty and the item writes no line.
            const std::size_t blank = line.find(' ');
            if (blank == std::string::npos) {
                // This item alone is refused: the reception is kept raw and an error line goes
                // over beside the other items.
                refused.push_back("空白のない値の行: " + line);
                items.pop_back();
                pending = false;
                continue;
            }
            items.back().value = Trim(line.substr(0, blank));
            items.back().unit = Trim(line.substr(blank + 1));
            items.back().mode = mode;
            pending = false;
        } else {
            Item item{Upper(Trim(c.Mid(1, 5))), "", "", mode};
            OneLineValue(c, item);
            items.push_back(std::move(item));
        }
    }
    run.OpenResultFile();
    for (const std::string& why : refused)
        run.Malformed(JoinedText(blocks), why);
    for (const Item& item : items) {
        if (item.name.empty())
            continue;
        const std::string value = FormatKeepDecimals(item.value);
        if (value.empty())
            continue;
        run.line.KensaName = item.name;
        run.line.KensaCd = CodeFromList(item.name, kNames, "0670", 10, true);
        run.line.Tani = item.unit;
        run.line.Extra = item.mode;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
