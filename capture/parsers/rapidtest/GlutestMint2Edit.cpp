// Glutest Mint II (2860): the meter's CSV files in the link folder. Every reading is a result file
// of its own with the glucose value (the file's flag and reference range) and the reading's comment;
// values pass as the meter sent them.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

void Reading(ParseRun& run, const std::string& line)
{
    const std::vector<std::string> raw = Split(line, ',');
    auto col = [&](std::size_t n) { return n <= raw.size() ? Trim(RemoveAll(raw[n - 1], "\"")) : std::string(); };
    run.Defaults();
    run.line.Kaisya = "HVE";
    const std::string number = col(1);
    run.line.KentaiNo = IsNumber(number) ? FormatNumber(number, "000000") : number;
    run.line.KensaYmd = RemoveAll(col(14), "/");
    run.line.KensaHm = RemoveAll(col(15), ":");
    run.SetPatientId(col(2));
    run.OpenResultFile();
    if (const std::string value = col(11); !value.empty()) {
        const std::string judgement = col(12);
        run.line.IjyoFlg = judgement == "1" ? "H" : judgement == "2" ? "L" : "";
        run.line.KensaCd = "2860010";
        run.line.KensaName = "血糖";
        run.line.Tani = "mg/dL";
        run.line.KensaDt = FullWidthSigns(value);
        // The range stands in columns 21 and 22 only on lines that go on past them.
        run.line.KijyunFrom = raw.size() >= 23 ? col(21) : "";
        run.line.KijyunTo = raw.size() >= 23 ? col(22) : "";
        run.WriteItem();
    }
    run.line.IjyoFlg.clear();
    if (const std::string comment = col(16); !comment.empty())
        urine::WriteStrip(run, "2860020", "コメント", "", FullWidthSigns(comment));
}

} // namespace

void GlutestMint2Edit(ParseRun& run)
{
    // A reading without value and comment leaves an empty file: deleted and said so.
    // A reading line holds at least 16 columns: a shorter one is refused alone.
    auto refuse = [](const std::string& line) {
        return Split(line, ',').size() < 16 ? std::string("項目不足") : std::string();
    };
    // Every closing line names the last reading of the call.
    ImportCsvLines(run, [&](const std::string& line) { Reading(run, line); }, {EmptyFile::Delete, true, true, refuse});
}

} // namespace qz::parsers::rapidtest
