// Arkray AX-4280 (1210): the printed report of one examination, line by line in the frames of a
// reception: a header line, two lines of six item blocks, then one item per line.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

// The qualitative names first (codes 1210010..1210130), then the plain ones (1210140..1210260).
constexpr const char* kNames[] = {
    "GLU(定性)", "PRO(定性)", "URO(定性)", "BIL(定性)", "CRE(定性)", "PH(定性)",  "BLD(定性)", "KET(定性)", "NIT(定性)",
    "LEU(定性)", "P/C(定性)", "TURB(定性)", "S.G.(定性)", "GLU",      "PRO",      "URO",       "BIL",       "CRE",
    "PH",        "BLD",       "KET",        "NIT",        "LEU",       "P/C",      "TURB",      "S.G.",
};

struct Item {
    std::string name, mark, qual, quant, unit;
};

Item Block(const Columns& c, std::size_t s)
{
    return {Trim(c.Mid(s, 4)), Trim(c.At(s + 6)), Trim(c.Mid(s + 7, 6)), Trim(c.Mid(s + 13, 6)),
            Trim(c.Mid(s + 19, 6))};
}

// Header line; false when it names another model.
bool Header(ParseRun& run, const Columns& c)
{
    if (c.Mid(2, 8) != "VAX-4280") {
        run.WriteErrorLine("測定種別エラー。str=" + Trim(c.Mid(2, 3)));
        return false;
    }
    run.line.Extra = Trim(c.Mid(13, 6));
    run.line.KensaYmd = RemoveAll(Trim(c.Mid(34, 10)), "/");
    run.line.KensaHm = RemoveAll(Trim(c.Mid(45, 5)), ":") + "00";
    run.SetPatientId(c.Mid(20, 13));
    return true;
}

} // namespace

void AX4280Edit(ParseRun& run)
{
    run.Defaults();
    run.OpenResultFile();
    std::vector<Item> items;
    int taken = 0;
    bool wrongModel = false;
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, run.Input().blockCount, "txt")) {
        for (const std::string& line : block.lines) {
            if (line.empty() || line[0] == '\x04' || line[0] == '\x05')
                continue;
            const Columns c(line);
            ++taken;
            if (taken == 1) {
                wrongModel = !Header(run, c);
                if (wrongModel)
                    break;
            } else if (taken <= 3) {
                for (std::size_t k = 0; k < 6; ++k)
                    items.push_back(Block(c, 2 + 25 * k));
            } else {
                items.push_back({Trim(c.Mid(2, 4)), Trim(c.At(8)), "", Trim(c.Mid(15, 12)), ""});
            }
        }
        if (wrongModel)
            break;
    }
    run.line.KentaiNo.clear();
    for (const Item& item : items) {
        run.line.Comment.clear();
        if (!item.qual.empty()) {
            const std::string name = item.name + "(定性)";
            run.line.IjyoFlg = item.mark == "*" ? "H" : "";
            WriteStrip(run, chemistry::CodeFromList(name, kNames, "1210", 10), name, "", FullWidthSigns(item.qual));
        }
        if (!item.quant.empty()) {
            run.line.IjyoFlg.clear();
            WriteStrip(run, chemistry::CodeFromList(item.name, kNames, "1210", 10), item.name, item.unit,
                       QuantText(item.quant));
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
