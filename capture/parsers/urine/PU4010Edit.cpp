// Arkray PocketChem PU-4210 / PU-4010 (0850), also the VAE-4020 report: the records of a reception
// joined into one fixed-column report; each item is found by its name behind the header.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

constexpr StripItem kItems[] = {
    {"GLU", "0850010", "", "GLU(定性)", "0850150"},   {"PRO", "0850020", "", "PRO(定性)", "0850160"},
    {"BIL", "0850030", "", "BIL(定性)", "0850170"},   {"URO", "0850040", "", "URO(定性)", "0850180"},
    {"PH", "0850050", "", "PH(定性)", "0850190"},     {"S.G.", "0850060", "", "S.G.(定性)", "0850200"},
    {"BLD", "0850070", "", "BLD(定性)", "0850210"},   {"KET", "0850080", "", "KET(定性)", "0850220"},
    {"NIT", "0850090", "", "NIT(定性)", "0850230"},   {"LEU", "0850100", "", "LEU(定性)", "0850240"},
    {"CRE", "0850110", "", "CRE(定性)", "0850250"},   {"ALB", "0850120", "", "ALB(定性)", "0850260"},
    {"A/C", "0850130", "", "A/C(定性)", "0850270"},   {"P/C", "0850140", "", "P/C(定性)", "0850280"},
};

constexpr TextRow kNormal[] = {{"NORMAL", "-"}, {"NEG.", "-"}};
constexpr TextRow kUroNormal[] = {{"NORMAL", "N"}, {"NEG.", "N"}};
// Grades as "+" marks, the abnormal mark behind a grade included.
constexpr TextRow kPlus[] = {{"1+*", "+"}, {"2+*", "++"}, {"3+*", "+++"}, {"4+*", "++++"},
                             {"1+", "+"},  {"2+", "++"},  {"3+", "+++"},  {"4+", "++++"}};

// The header ends at column 57: item names are looked for behind it only, so a patient ID that
// holds an item's name cannot move the item.
constexpr std::size_t kHeaderEnd = 57;

void WriteItem(ParseRun& run, const StripItem& item, const Columns& c, std::size_t p, bool site3023)
{
    const std::string quant = Trim(c.Mid(p + 13, 6));
    if (!quant.empty()) {
        run.line.IjyoFlg.clear();
        WriteStrip(run, item.code, item.name, Trim(c.Mid(p + 19, 6)), QuantText(quant));
    }
    std::string qual = Trim(c.Mid(p + 7, 6));
    if (qual.empty())
        return;
    qual = MapText(qual, std::string_view(item.name) == "URO" ? std::span<const TextRow>(kUroNormal)
                                                               : std::span<const TextRow>(kNormal));
    run.line.IjyoFlg.clear();
    if (Trim(c.At(p + 6)) == "*") {
        if (site3023)
            qual += "*";
        else
            run.line.IjyoFlg = "H";
    }
    qual = FullWidthSigns(qual);
    if (!site3023)
        for (const TextRow& row : kPlus)
            qual = ReplaceAll(Trim(qual), row.from, row.to);
    WriteStrip(run, item.qualCode, item.qualName, "", qual);
}

// The report of one reception; `siteRules` turns on the mark rule of site 3023, which only the
// serial program's 0850 applies.
void PocketChemReport(ParseRun& run, bool siteRules)
{
    const std::vector<std::string>& records = run.Input().records;
    std::string joined;
    for (std::size_t n = 0; n < records.size(); ++n) {
        run.RawSaveWithRunStamp(records[n], static_cast<int>(n));
        if (CharLen(records[n]) > 5)
            joined += records[n];
    }
    const Columns c(joined);
    run.Defaults();
    run.line.KensaYmd = RemoveAll(c.Mid(34, 10), "/");
    run.line.KensaHm = RemoveAll(c.Mid(45, 5) + "00", ":");
    run.line.KentaiNo = SampleNo6(c.Mid(54, 4));
    run.OpenResultFile();
    const std::string model = c.Mid(2, 8);
    if (run.Record(0).empty()) {
        run.NoData();
    } else if (model != "VPU-4210" && model != "VPU-4010" && model != "VAE-4020") {
        run.WriteErrorLine("検査機器が違います。" + model);
    } else {
        run.SetPatientId(c.Mid(20, 13));
        const bool site3023 = siteRules && run.Ctx().hospCD == "3023";
        const std::string body = c.From(kHeaderEnd + 1);
        for (const StripItem& item : kItems) {
            const std::size_t at = body.find(item.name);
            if (at != std::string::npos)
                WriteItem(run, item, c, kHeaderEnd + 1 + CharLen(body.substr(0, at)), site3023);
        }
    }
    run.HandOver();
}

} // namespace

void PU4010Edit(ParseRun& run) { PocketChemReport(run, true); }
void PU4010HostEdit(ParseRun& run) { PocketChemReport(run, false); }

} // namespace qz::parsers::urine
