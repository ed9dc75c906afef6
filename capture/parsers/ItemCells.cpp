#include "capture/parsers/ItemCells.h"

#include "capture/parsers/ValueRules.h"

namespace qz::parsers {

void FrameFlag(ParseRun& run, const std::string& flag)
{
    if (flag == "H")
        run.line.IjyoFlg = "H";
    else if (flag == "L")
        run.line.IjyoFlg = "L";
    else if (!flag.empty())
        run.line.Comment = flag;
}

std::string BeginItem(ParseRun& run, const ItemDef& item, const std::string& value)
{
    run.line.KensaCd = item.code;
    run.line.KensaName = item.name;
    run.line.Tani = item.unit;
    run.line.IjyoFlg.clear();
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.line.Comment.clear();
    run.line.KentaiNo = SampleNo6(run.line.KentaiNo);
    return FormatKeepDecimals(value);
}

bool EmitCell(ParseRun& run, const ItemDef& item, const std::string& valueCut,
              const std::string& flagCut, const CellOpts& opts)
{
    std::string value = BeginItem(run, item, opts.trimValue ? Trim(valueCut) : valueCut);
    if (opts.readFlag) {
        std::string flag = Trim(flagCut);
        FrameFlag(run, opts.upperFlag ? Upper(flag) : flag);
    }
    if (opts.fullWidth)
        value = FullWidthSigns(value);
    if (opts.skipBlank) {
        value = Trim(value);
        if (value.empty())
            return false;
    }
    run.line.KensaDt = value;
    run.WriteItem(opts.crpName ? run.CrpName() : run.Name());
    return true;
}

bool EmitReading(ParseRun& run, const ItemDef& item, const std::string& value)
{
    CellOpts opts;
    opts.trimValue = true;
    opts.readFlag = false;
    opts.skipBlank = true;
    return EmitCell(run, item, value, {}, opts);
}

std::string DropStx(const std::string& record)
{
    return !record.empty() && record[0] == '\x02' ? record.substr(1) : record;
}

} // namespace qz::parsers
