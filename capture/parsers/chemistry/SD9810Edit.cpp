// Arkray SPOTCHEM D-00 (SD-9810) dry-chemistry analyser (0700): ASTM records in block files, one
// item per result record, and an LDL line computed from the lipids.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"


namespace qz::parsers::chemistry {

namespace {

const char* const kNames[] = {"ALB",   "TP",    "GGT",  "ALP",   "AST",   "ALT", "TC",     "TG",    "HDL",
                              "Na",    "K",     "Cl",   "CK",    "CRE",   "UN",  "AMY",    "Ca",    "FRA",
                              "GLU",   "Hb",    "IP",   "LD",    "Mg",    "T-BIL", "UA",   "HbA1c", "A1c-0",
                              "Hb660", "Hb550", "CRE2", "CRP",   "U-Alb", "Cre", "Alb/Cr"};

// "^^^GLU^Stat2" -> "GLU": the panel and channel words around the name are dropped.
std::string ItemName(const std::string& testId)
{
    std::string s = ReplaceAll(Trim(testId), "^^^", ",");
    for (const char* word : {"Liver-D", "Liver2", "Liver", "Total-B2", "Total-B", "CH10", "CH1", "CH2", "CH3",
                             "CH4", "CH5", "CH6", "CH7", "CH8", "CH9", "CH0", "^", "Stat2", "Stat", "Kidney2",
                             "Kidney", "Electrolyte2", "Electrolyte", "Metabolic2", "Metabolic", "Total-A2",
                             "Total-A"})
        s = RemoveAll(s, word);
    std::vector<std::string> pieces = Split(s, ',');
    return pieces.size() > 1 ? Trim(pieces[1]) : std::string();
}

const FlagRow kFlags[] = {{"<", "L", "測定範囲下限"}, {">", "H", "測定範囲上限"}, {"A", "", "異常"},
                          {"L", "L", ""},             {"H", "H", ""}};

} // namespace

void SD9810Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.OpenResultFile();
    std::vector<ResultItem> items;
    AstmAssembler assembler;
    const std::vector<Block> blocks = ReadBlocks(run, 1, run.Input().blockCount - 1, "csv");
    // A record without the parts every record of its kind carries makes the reception unreadable:
    // it is kept raw and handed over as an error line instead of results.
    auto unreadable = [&](const std::string& why) {
        run.Malformed(JoinedText(blocks), why);
        run.HandOver();
    };
    for (const Block& block : blocks) {
        for (const std::string& line : block.lines) {
            AstmRecord rec;
            if (line.empty() || !assembler.Feed(line, rec))
                continue;
            if (rec.type == 'O') {
                if (rec.fields.size() < 2)
                    return unreadable("order record without its sequence number");
                if (rec.Field(2) != "1")
                    continue;
                if (rec.fields.size() < 4)
                    return unreadable("order record without its specimen fields");
                run.SetPatientId(Left(rec.Field(3), 18));
                run.line.KentaiNo = SampleNo6(Trim(rec.Field(4)));
            } else if (rec.type == 'R') {
                if (rec.fields.size() < 12)
                    return unreadable("result record of " + std::to_string(rec.fields.size()) + " fields");
                if (rec.Field(3).find("^^^") == std::string::npos)
                    return unreadable("test ID without ^^^: " + rec.Field(3));
                std::vector<std::string> range = Components(rec.Field(6), '^');
                if (range.size() < 4)
                    return unreadable("reference range of " + std::to_string(range.size()) + " parts");
                items.push_back({ItemName(rec.Field(3)), "", Trim(rec.Field(4)), Trim(rec.Field(5)), Trim(range[2]),
                                 Trim(range[3]), Trim(rec.Field(7))});
                const std::string start = Trim(rec.Field(12));
                run.line.KensaYmd = Left(start, 8);
                run.line.KensaHm = Mid(start, 9, 4) + "00";
            }
        }
    }
    std::optional<double> tc, hdl, tg;
    for (ResultItem& item : items) {
        item.code = CodeFromList(item.name, kNames, "0700", 10);
        WriteResultItem(run, item, kFlags, std::size(kFlags));
        if (run.line.Comment == "測定範囲上限" || run.line.Comment == "測定範囲下限")
            continue;
        std::optional<double> v = Measured(run.line.KensaDt);
        if (item.name == "TC" && v && *v < 400)
            tc = v;
        else if (item.name == "HDL" && v)
            hdl = v;
        else if (item.name == "TG" && v)
            tg = v;
    }
    if (tc && hdl && tg) {
        WriteComputed(run, "0700350", "LDL", FullWidthSigns(ComputedText(*tc - *hdl - *tg / 5, 0)), "mg/dL");
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
