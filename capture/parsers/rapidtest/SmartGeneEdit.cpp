// SmartGene gene analyser (2660): one comma-separated record, date, time and the mycoplasma
// judgement code; the patient comes from the command line only.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {
constexpr urine::TextRow kJudgement[] = {{"0", "未判定"}, {"1", "陰性"}, {"2", "陽性"}, {"3", "判定不能"}};
}

void SmartGeneEdit(ParseRun& run)
{
    if (!urine::BeginRecord(run))
        return;
    {
        const urine::CsvFields f(RemoveAll(run.Record(0), "\""));
        if (f.Count() < 12) {
            // A record cut short gives no line, as one without a judgement: it is kept raw with a
            // log line beside the no-output line.
            run.KeepUnread(run.Record(0));
            run.HandOver();
            return;
        }
        run.line.KensaYmd = RemoveAll(Trim(f[1]), "/");
        run.line.KensaHm = RemoveAll(Trim(f[2]), ":");
        const std::string value = urine::MapText(Trim(f[11]), kJudgement);
        if (!value.empty()) {
            run.line.KanjyaId = "0";
            run.ApplyCommandLinePatient();
            urine::WriteStrip(run, "2660010", "マイコプラズマ", "", urine::QuantText(value));
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
