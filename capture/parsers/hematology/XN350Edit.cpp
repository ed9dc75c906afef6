// Sysmex XN-350/450/550 (1900): each sample as a D1U text (sample data) and a D2U text (results
// in fixed columns, each value followed by its flag), one text per block file.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

struct XnItem {
    ItemDef item;
    std::size_t col, width;
    int scale; // the value is divided by 10^scale
};

constexpr XnItem kItems[] = {
    {{"1900010", "WBC", "/uL"}, 56, 5, 0},     {{"1900020", "RBC", "/uL"}, 62, 4, 0},
    {{"1900030", "HGB", "g/L"}, 67, 4, 0},     {{"1900040", "HCT", "%"}, 72, 4, 1},
    {{"1900050", "MCV", "fL"}, 77, 4, 1},      {{"1900060", "MCH", "pg"}, 82, 4, 1},
    {{"1900070", "MCHC", "g/L"}, 87, 4, 0},    {{"1900080", "PLT", "/uL"}, 92, 4, 0},
    {{"1900090", "LYMPH%", "%"}, 97, 4, 1},    {{"1900100", "MONO%", "%"}, 102, 4, 1},
    {{"1900110", "NEUT%", "%"}, 107, 4, 1},    {{"1900120", "EO%", "%"}, 112, 4, 1},
    {{"1900130", "BASO%", "%"}, 117, 4, 1},    {{"1900140", "LYMPH#", "/uL"}, 122, 5, 0},
    {{"1900150", "MONO#", "/uL"}, 128, 5, 0},  {{"1900160", "NEUT#", "/uL"}, 134, 5, 0},
    {{"1900170", "EO#", "/uL"}, 140, 5, 0},    {{"1900180", "BASO#", "/uL"}, 146, 5, 0},
    {{"1900190", "RDW-CV", "%"}, 152, 4, 1},   {{"1900200", "RDW-SD", "fL"}, 157, 4, 1},
    {{"1900210", "PWD", "fL"}, 162, 4, 1},     {{"1900220", "MPV", "fL"}, 167, 4, 1},
    {{"1900230", "P-LCR", "%"}, 172, 4, 1},    {{"1900240", "RET%", "%"}, 177, 4, 2},
    {{"1900250", "RET#", "/uL"}, 182, 4, 0},   {{"1900260", "IRF", "%"}, 187, 4, 1},
    {{"1900270", "LFR", "%"}, 192, 4, 1},      {{"1900280", "MFR", "%"}, 197, 4, 1},
    {{"1900290", "HFR", "%"}, 202, 4, 1},      {{"1900300", "PCT", "%"}, 207, 4, 2},
    {{"1900310", "IG#", "/uL"}, 224, 5, 0},    {{"1900320", "IG%", "%"}, 230, 4, 1},
    {{"1900330", "RET-He", "pg"}, 241, 4, 1},  {{"1900340", "IPF", "%"}, 246, 4, 1},
};

void XnFlag(ParseRun& run, const std::string& flag)
{
    if (flag == "1")
        run.line.IjyoFlg = "H";
    else if (flag == "2")
        run.line.IjyoFlg = "L";
    else if (flag == "3")
        run.line.Comment = "直線性保証範囲外";
    else if (flag == "4")
        run.line.Comment = "フラギングによる低信頼性マーク";
    else if (flag == "5")
        run.line.Comment = "クリティカルエラー";
}

// False when the line ends the reading of its block file.
bool XnLine(ParseRun& run, const std::string& line)
{
    const Columns c(line);
    const std::string kind = c.Mid(2, 3);
    if (kind == "D1U") {
        run.line.KensaYmd = c.Mid(56, 8);
        run.line.KensaHm = c.Mid(64, 4) + "00";
        const std::string sample = c.Mid(21, 10);
        run.line.KentaiNo = IsNumber(sample) ? SampleNo6(sample) : sample;
        std::string id = Trim(c.Mid(34, 22));
        run.SetPatientId(id.empty() ? c.Mid(80, 16) : id);
        return true;
    }
    if (kind != "D2U")
        return false;
    for (const XnItem& item : kItems) {
        if (c.Len() < item.col + 4)
            return false;
        const std::string value = ScaleDown(Trim(c.Mid(item.col, item.width)), item.scale);
        if (value.empty())
            continue;
        run.Sample(run.line.KanjyaId + '\n' + run.line.KentaiNo);
        BeginItem(run, item.item, value);
        XnFlag(run, Trim(c.At(item.col + item.width)));
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    return true;
}

} // namespace

void XN350Edit(ParseRun& run)
{
    run.Defaults();
    // Results before any sample record have no date, time or sample of their own.
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    run.OpenResultFile();
    // A reception of several samples: each goes over in a result file of its own, as the main
    // program files a result file under its first line's patient and sample.
    run.Stamp();
    for (int n = 0; n <= run.Input().blockCount; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, n, "csv");
        for (const std::string& line : ReadBlockLines(file, run))
            if (!XnLine(run, line))
                break;
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
