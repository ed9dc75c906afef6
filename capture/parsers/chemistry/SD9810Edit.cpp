// Arkray SPOTCHEM D-00 (SD-9810) dry-chemistry analyser (0700): ASTM records in block files, one
// item per result record, and an LDL line computed from the lipids.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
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

// One message of the reception: the order of sequence 1 and the results after it.
struct Sample {
    std::string patient = "0", kentai = "000000", ymd, hm;
    std::vector<ResultItem> items;
    bool refused = false; // its order record could not be read: its results go nowhere
};

// The items of one sample and its LDL line, computed from that sample's lipids alone.
void WriteSample(ParseRun& run, std::vector<ResultItem>& items)
{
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
}

} // namespace

void SD9810Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.OpenResultFile();
    AstmAssembler assembler(run);
    const std::vector<Block> blocks = ReadBlocks(run, 1, run.Input().blockCount - 1, "csv");
    // Each message (an order of sequence 1) is a sample of its own, with its own patient, sample
    // number and time. A record without the parts every record of its kind carries is refused
    // alone: the reception is kept raw and an error line goes over beside the samples' results.
    // A refused order takes its results with it: they go over under no patient, neither the one
    // before nor a default one, up to the next record that begins another message or sample.
    std::vector<Sample> samples(1);
    auto unreadable = [&](const std::string& why) { run.Malformed(JoinedText(blocks), why); };
    for (const Block& block : blocks) {
        for (const std::string& line : block.lines) {
            AstmRecord rec;
            if (line.empty() || !assembler.Feed(line, rec))
                continue;
            if (samples.back().refused && (rec.type == 'H' || rec.type == 'P' || rec.type == 'L'))
                samples.emplace_back();
            if (rec.type == 'O') {
                if (rec.fields.size() < 2) {
                    unreadable("シーケンス番号のないオーダレコード");
                    samples.emplace_back().refused = true;
                    continue;
                }
                if (rec.Field(2) != "1")
                    continue;
                samples.emplace_back();
                if (rec.fields.size() < 4) {
                    unreadable("検体項目のないオーダレコード");
                    samples.back().refused = true;
                    continue;
                }
                run.SetPatientId(Left(rec.Field(3), 18));
                samples.back().patient = run.line.KanjyaId;
                samples.back().kentai = SampleNo6(Trim(rec.Field(4)));
            } else if (rec.type == 'R') {
                if (samples.back().refused)
                    continue;
                if (rec.fields.size() < 12) {
                    unreadable("結果レコードの項目数不正(" + std::to_string(rec.fields.size()) + "項目)");
                    continue;
                }
                if (rec.Field(3).find("^^^") == std::string::npos) {
                    unreadable("^^^のない検査ID: " + rec.Field(3));
                    continue;
                }
                std::vector<std::string> range = Components(rec.Field(6), '^');
                if (range.size() < 4) {
                    unreadable("基準範囲の区切り数不正(" + std::to_string(range.size()) + ")");
                    continue;
                }
                Sample& sample = samples.back();
                sample.items.push_back({ItemName(rec.Field(3)), "", Trim(rec.Field(4)), Trim(rec.Field(5)),
                                        Trim(range[2]), Trim(range[3]), Trim(rec.Field(7))});
                const std::string start = Trim(rec.Field(12));
                sample.ymd = Left(start, 8);
                sample.hm = Mid(start, 9, 4) + "00";
            }
        }
    }
    for (std::size_t n = 0; n < samples.size(); ++n) {
        Sample& sample = samples[n];
        if (sample.items.empty())
            continue;
        run.Sample(std::to_string(n));
        run.line.KanjyaId = sample.patient;
        run.line.KentaiNo = sample.kentai;
        run.line.KensaYmd = sample.ymd;
        run.line.KensaHm = sample.hm;
        WriteSample(run, sample.items);
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
