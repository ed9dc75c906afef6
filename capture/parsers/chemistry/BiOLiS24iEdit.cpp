// BiOLiS 24i clinical chemistry analyser (1620): ASTM records of several samples in one
// reception, a result file per patient, date and time, and creatinine-corrected urine values.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"


namespace qz::parsers::chemistry {

namespace {

const char* const kNames[] = {
    "LDH",   "ALT",   "AST",   "ALP",   "r-GTP", "CK",    "LAP",  "ChE",   "AMY",  "P-AMY", "BUN",     "CRE",
    "UA",    "TCHO",  "TG",    "HDL-C", "LDL-C", "TP",    "ALB",  "Ca",    "IP",   "Mg",    "Fe",      "UIBC",
    "D-BIL", "T-BIL", "GLU",   "NEFA",  "PL",    "ALD",   "SIA",  "TBA",   "GA-1", "CK-MB", "A-1",     "A-2",
    "B",     "C-2",   "C-3",   "E",     "Lp(a)", "Fer",   "uTP",  "NAG",   "m-ALB", "HbA1c", "HBAO",   "CRP",
    "RF",    "ASO",   "TPLA",  "RPR",   "B2-m",  "m-Tf",  "C3",   "C4",    "Ig-G", "Ig-A",  "Ig-M",    "Ig-E",
    "BRP",   "CBZ",   "DIG",   "DIGT",  "HAL",   "PB",    "PHT",  "THEO",  "VPA",  "ATIII", "APL",     "PLG",
    "PC",    "FDP",   "Ddimer", "Na",   "K",     "Cl",    "A1c",  "Hb",    "UN",   "T-CHO", "1.5AG",   "GA-1",
    "GA",    "G-ALB", "non-HDL", "U-CRE", "LA",  "RemL-C"};

struct Result {
    std::string name, value, unit, flag, low, high, patient, ymd, hm;
    int order = 0; // its sample (SampleMarks)
};

} // namespace

void BiOLiS24iEdit(ParseRun& run)
{
    run.Defaults();
    // Results before any patient record carry no patient: the command line's patient replaces
    // the one a patient record names.
    std::string patient, ymd, hm;
    std::vector<Result> results;
    SampleMarks marks;
    AstmAssembler assembler(run);
    for (const Block& block : JoinEtbReads(run, ReadBlocks(run, 0, run.Input().blockCount, "txt"))) {
        for (const std::string& line : block.lines) {
            AstmRecord rec;
            if (line.empty() || !assembler.Feed(line, rec))
                continue;
            if (rec.type == 'H') {
                ymd = Left(rec.Field(14), 8);
                hm = Mid(rec.Field(14), 9, 6);
            } else if (rec.type == 'P') {
                patient = RemoveAll(Trim(rec.Field(3)), "^");
                if (patient.empty())
                    patient = "0";
                if (run.CommandLinePatientApplies())
                    patient = run.Ctx().patientId;
                marks.Patient();
            } else if (rec.type == 'R') {
                if (results.empty() && !rec.Field(13).empty()) {
                    ymd = Left(rec.Field(13), 8);
                    hm = Mid(rec.Field(13), 9, 6);
                }
                Result r;
                std::vector<std::string> test = Components(rec.Field(3), '^');
                r.name = Trim(ReplaceAll(test.size() >= 5 ? test[4] : std::string(), "1,5AG", "1.5AG"));
                r.value = Trim(rec.Field(4));
                r.unit = Trim(rec.Field(5));
                const std::string& range = rec.Field(6);
                if (std::size_t to = range.find("TO"); to != std::string::npos) {
                    r.low = Trim(range.substr(0, to));
                    std::string rest = range.substr(to + 2);
                    r.high = Trim(rest.substr(0, rest.find("TO")));
                }
                const std::string flag = Trim(rec.Field(7));
                r.flag = flag == "L" || flag == "PL" ? "L" : flag == "H" || flag == "PH" ? "H" : "";
                r.patient = patient;
                r.ymd = ymd;
                r.hm = hm;
                r.order = marks.Number();
                results.push_back(std::move(r));
            }
        }
    }
    if (results.empty())
        return; // no result: no file, no log line

    std::optional<double> cre, alb, tf;
    auto ratios = [&] {
        if (tf && cre && *cre != 0)
            WriteComputed(run, "1620541", "m-Tf(補正)", FullWidthSigns(ComputedText(*tf / *cre * 1000, 2)),
                          "ug/g･Cr");
        if (alb && cre && *cre != 0)
            WriteComputed(run, "1620451", "m-ALB(補正)", FullWidthSigns(ComputedText(*alb / *cre * 100, 2)),
                          "mg/g･Cr");
    };
    // Every file's closing line names the patient and entry key of the last line written.
    run.NameClosingLinesAtEnd();
    run.OpenResultFile();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (i > 0 && (r.patient != run.line.KanjyaId || r.hm != run.line.KensaHm || r.ymd != run.line.KensaYmd ||
                      r.order != results[i - 1].order)) {
            // Each patient's file carries the ratios of its own urine values.
            ratios();
            cre = alb = tf = std::nullopt;
            run.OpenResultFile();
        }
        run.Sample(std::to_string(r.order));
        run.line.KensaName = r.name;
        run.line.KensaCd = CodeFromList(r.name, kNames, "1620", 10, true);
        if (r.name == "U-CRE")
            cre = Measured(r.value);
        else if (r.name == "m-ALB")
            alb = Measured(r.value);
        else if (r.name == "m-Tf")
            tf = Measured(r.value);
        run.line.Tani = r.unit;
        run.line.IjyoFlg = r.flag;
        run.line.Comment.clear();
        run.line.KijyunFrom = r.low;
        run.line.KijyunTo = r.high;
        run.line.KanjyaId = Trim(r.patient);
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.KensaDt = FullWidthSigns(r.value);
        run.WriteItem();
    }
    ratios();
    run.HandOver();
}

} // namespace qz::parsers::chemistry
