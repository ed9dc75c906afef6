// Glucose readings exported by the MEQNET SMGB Viewer into the link folder: its own meters (2200)
// and the PG-7320 analyser (2610). Every line of a CSV file is one reading and one result file;
// the file goes once all its readings lie in the hand-over folder.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/NumberText.h"

#include <cstdlib>

namespace qz::parsers::rapidtest {

namespace {

constexpr const char* kTimings[] = {"血糖",         "血糖(朝食前)", "血糖(朝食後)", "血糖(昼食前)", "血糖(昼食後)",
                                    "血糖(夕食前)", "血糖(夕食後)", "血糖(寝前)",   "血糖(夜間)"};

constexpr std::size_t kColumns = 9;

// The viewer's two sources differ in how they read the high/low mark and in empty readings.
struct Source {
    bool markByNumber;    // the mark is read as a number ("02" and "2.0" are "2")
    bool skipEmptyValue;  // a reading without a value gives no file
};

std::string Mark(const std::string& mark, const Source& source)
{
    if (mark == "1")
        return "L";
    if (source.markByNumber)
        return IsNumber(mark) && qz::CStrtod(mark.c_str(), nullptr) == 2 ? "H" : "";
    return mark == "2" ? "H" : "";
}

void Reading(ParseRun& run, const std::string& line, const Source& source)
{
    const std::vector<std::string> raw = Split(line, ',');
    if (raw.size() < kColumns)
        return; // refused before it came here
    auto col = [&](std::size_t n) { return Trim(RemoveAll(raw[n - 1], "\"")); };
    const std::string value = col(3);
    if (source.skipEmptyValue && value.empty())
        return;
    run.Defaults();
    run.line.KensaYmd = RemoveAll(RemoveAll(col(1), "-"), "/");
    run.line.KensaHm = RemoveAll(col(2), ":") + "00";
    run.SetPatientId(col(9));
    const std::string timing = col(8);
    std::size_t row = timing.size() == 1 && timing[0] >= '1' && timing[0] <= '8' ? timing[0] - '0' : 0;
    char code[16];
    std::snprintf(code, sizeof code, "%s%03zu", run.Code().c_str(), (row + 1) * 10);
    run.line.IjyoFlg = Mark(col(7), source);
    run.OpenResultFile();
    urine::WriteStrip(run, code, kTimings[row], "mg/dL", urine::QuantText(value));
}

void Import(ParseRun& run, const Source& source)
{
    // The viewer writes nine columns at least: a shorter line is no reading, refused alone.
    const auto refuse = [](const std::string& line) {
        return Split(line, ',').size() < kColumns ? std::string("項目不足") : std::string();
    };
    // A link folder that is not there is looked for again at the next tick, without a word.
    ImportCsvLines(run, [&](const std::string& line) { Reading(run, line, source); },
                   {EmptyFile::HandOver, false, false, refuse, true, {}, true});
}

} // namespace

void MeqnetEdit(ParseRun& run) { Import(run, {false, false}); }

void PG7320Edit(ParseRun& run) { Import(run, {true, true}); }

} // namespace qz::parsers::rapidtest
