// Lumbar and femur densitometer DCS-900FX (2180): one fixed-column record per examination with up
// to nine sites of five values each, and a labelled report beside the result lines. LaboOut "0"
// delivers the values item by item; otherwise one line carries the report to the main program.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/bone/MachineReport.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace qz::parsers::bone {

namespace {

constexpr const char* kSites[] = {"L2", "L3", "L4", "L234", "頚部", "ｳｫｰﾄﾞ三角1", "ｳｫｰﾄﾞ三角2", "大転子", "Total hip"};

struct Site {
    std::string name;
    std::string values[5]; // bone density, Z-score, Z%, T-score, T%
};

// Offsets and widths of the five values in a 34-byte site block.
constexpr int kOffset[] = {10, 16, 22, 25, 31};
constexpr int kWidth[] = {6, 6, 3, 6, 3};

std::string Text(const std::string& rec, int start, int width) { return Trim(capture::AnsiMid(rec, start, width)); }

} // namespace

void DCS900FXEdit(ParseRun& run)
{
    const std::string& received = run.Record();
    if (received.empty()) {
        BeginReception(run);
        return;
    }
    run.RawSave(received);
    run.Defaults();
    run.line.KensaYmd.clear();
    const std::string rec = FromStx(received);
    run.SetPatientId(Columns(rec).Mid(2, 20));
    const std::string date = capture::AnsiMid(rec, 63, 10);
    run.line.KensaYmd = RemoveAll(date, "/");
    run.line.KensaHm = Trim(RemoveAll(capture::AnsiMid(rec, 77, 10), ":"));

    const std::string count = Text(rec, 209, 2);
    const std::optional<int> n = IsNumber(count) ? RoundToEven(Val(count)) : std::nullopt;
    if (!n) {
        run.OpenResultFile();
        run.Malformed(received, "部位数が数値ではありません: " + count);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    std::vector<Site> sites(static_cast<std::size_t>(std::max(0, *n)));
    for (std::size_t k = 0; k < sites.size(); ++k) {
        const int b = 211 + 34 * static_cast<int>(k);
        sites[k].name = Text(rec, b, 10);
        for (int kind = 0; kind < 5; ++kind)
            sites[k].values[kind] = Text(rec, b + kOffset[kind], kWidth[kind]);
    }

    MachineReport report(run, "DCS-900FX");
    run.line.GazouFile = report.PathText();
    report.Item("ID", run.line.KanjyaId);
    const std::string sex = Text(rec, 55, 6);
    report.Item("性別", sex == "M" ? "男性" : sex == "F" ? "女性" : sex);
    report.Item("検査日", date);
    report.Item("年齢", WholeNumber(Text(rec, 42, 3)), "歳");
    report.Item("前腕の長さ", "", "cm");
    const std::string group = Text(rec, 61, 2);
    report.Item("測定部位", group == "AS" ? "腰椎" : group == "F" ? "大腿骨" : "");
    for (const Site& s : sites)
        for (int kind = 0; kind < 5; ++kind)
            report.Item(kSitePrefix[kind] + s.name, SiteReportValue(kind, s.values[kind]), kSiteUnit[kind]);
    if (!report.WriteOrKeep())
        return;
    // The report is named before the result file, as the instrument's files are numbered.
    run.OpenResultFile();

    if (Trim(run.Ctx().settings.laboOut) == "0") {
        for (const Site& s : sites) {
            int row = -1;
            for (int r = 0; r < 9; ++r)
                if (s.name == kSites[r])
                    row = r;
            for (int kind = 0; kind < 5; ++kind) {
                const std::string name = kSitePrefix[kind] + s.name;
                run.line.KensaCd = row >= 0 ? ItemCode(run.Code(), 10 * (row * 5 + kind + 1)) : name;
                run.line.KensaName = name;
                run.line.Tani = kSiteUnit[kind];
                run.line.KensaDt = FullWidthSigns(SiteReportValue(kind, s.values[kind]));
                run.WriteItem();
            }
        }
    } else {
        // One line that only carries the report.
        run.WriteItem();
    }
    // Nothing to hand over (no sites with LaboOut "0"): the empty file is said and removed, and the
    // completion is said after it as for any record.
    const bool nothing = run.LinesInFile() == 0;
    run.HandOver(EmptyFile::Delete);
    if (nothing)
        run.ClosingLine();
}

} // namespace qz::parsers::bone
