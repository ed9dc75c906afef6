// Rapid-test reader (2930): one comma-separated record with the influenza A and B results and
// the reader's error code; calibration and control records give no result.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

constexpr urine::TextRow kErrors[] = {
    {"0", ""}, {"1", "ALIGNエラー"}, {"2", "OPTICSエラー"}, {"4", "Line2数値範囲外"}, {"8", "Line1数値範囲外"}};

constexpr urine::TextRow kNoResult[] = {{"CAL", "CAL（キャリブレーションデータ）のため出力なし -- "},
                                        {"QCS", "QCS（QCサンプルデータ）のため出力なし -- "}};

} // namespace

void RapidTesterEdit(ParseRun& run)
{
    if (!urine::BeginRecord(run))
        return;
    run.line.KensaYmd = "00000000";
    const urine::CsvFields f(run.Record(0));
    if (const urine::TextRow* skip = urine::FindText(f[0], kNoResult)) {
        run.LogLine(skip->to);
        run.HandOver();
        return;
    }
    run.line.KentaiNo = SampleNo6(Trim(f[1]));
    run.line.KanjyaId = CleanId(f[3]);
    run.ApplyCommandLinePatient();
    const std::string day = Trim(f[4]);
    if (f.Has(4))
        run.line.KensaYmd = Right(day, 4) + Mid(day, 4, 2) + Mid(day, 1, 2);
    if (f.Has(5))
        run.line.KensaHm = RemoveAll(Left(f[5], 8), ":");
    run.line.Comment = urine::MapText(Trim(f[13]), kErrors);
    const std::pair<const char*, std::size_t> rows[] = {{"FluA", 10}, {"FluB", 11}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string value = Trim(f[rows[i].second]);
        if (value.empty())
            continue;
        run.line.IjyoFlg.clear();
        urine::WriteStrip(run, i == 0 ? "2930010" : "2930020", rows[i].first, "", urine::QuantText(value));
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
