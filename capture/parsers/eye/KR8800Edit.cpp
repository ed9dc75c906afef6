// Auto ref-keratometer KR-8800 / KR-8900 (0630): one fixed-column record per examination. Its
// refraction and keratometry reach the main program through the eye chart file alone; the result
// file holds one line that carries the examination's header and the chart's path.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeSideFile.h"
#include "capture/parsers/eye/EyeText.h"

namespace qz::parsers::eye {

namespace {

// A refraction group: `base` is the column of its sphere.
Refraction RefAt(const Columns& c, std::size_t base, std::string& se)
{
    const std::string sphereEq = Trim(c.Mid(base + 15, 6));
    if (!sphereEq.empty())
        se = sphereEq; // a later reading, and last the representative, wins
    return {Trim(c.Mid(base, 6)), Trim(c.Mid(base + 6, 6)), Trim(c.Mid(base + 12, 3))};
}

// A keratometry group: `base` is the column of its first radius.
Kerato KeratoAt(const Columns& c, std::size_t base)
{
    Kerato k;
    k.r1Radius = Trim(c.Mid(base, 5));
    k.r1Power = Trim(c.Mid(base + 5, 5));
    k.r1Axis = Trim(c.Mid(base + 10, 3));
    k.r2Radius = Trim(c.Mid(base + 13, 5));
    k.r2Power = Trim(c.Mid(base + 18, 5));
    k.r2Axis = Trim(c.Mid(base + 23, 3));
    k.cylPower = Trim(c.Mid(base + 31, 6));
    k.cylAxis = Trim(c.Mid(base + 37, 3));
    return k;
}

// One eye from its first refraction reading at `base` (column 79 right, 895 left).
EyeChartSide EyeAt(const Columns& c, std::size_t base)
{
    EyeChartSide eye;
    for (std::size_t i = 0; i < 10; ++i)
        eye.refReadings.push_back(RefAt(c, base + 24 * i + 3, eye.se));
    eye.ref = RefAt(c, base + 240, eye.se);
    for (std::size_t i = 0; i < 10; ++i)
        eye.keratoReadings.push_back(KeratoAt(c, base + 261 + 41 * i + 1));
    eye.kerato = KeratoAt(c, base + 671);
    return eye;
}

} // namespace

void KR8800Edit(ParseRun& run)
{
    const Columns c(run.Record());
    run.RawSave(c.Text());
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
    if (run.EndIfNoData(c.Text()))
        return;
    const std::string model = c.Mid(1, 8);
    if (model != "@KR-8800" && model != "@KR-8900") {
        run.WriteErrorLine("検査機器不明。");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const std::string id = Trim(c.Mid(29, 13));
    EyePatient(run, &id);
    EyeChart chart;
    chart.date = Trim(c.Mid(60, 10));
    run.line.KensaYmd = RemoveAll(chart.date, "_");
    EyeClock(run, Trim(c.Mid(71, 2)), Trim(c.Mid(74, 2)), Trim(c.Mid(77, 2)));
    chart.right = EyeAt(c, 79);
    chart.left = EyeAt(c, 895);
    chart.pd = Trim(c.Mid(1711, 4));
    chart.vd = Trim(c.Mid(1715, 5));
    // The refraction and keratometry live only in the chart: without it the carrier line does not
    // go over, and the record is kept raw.
    const auto side = WriteEyeSideFile(run, chart);
    if (!side) {
        run.KeepRaw(c.Text());
        run.KeepUnfinished();
        return;
    }
    run.line.GazouFile = side->string();
    run.WriteItem(); // the carrier line: header and chart path only
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::eye
