// Nipro StatStrip CT3 (2300) and XP3 (2310): glucose and ketone readings as CSV files in the link
// folder, one result file per reading (the CT3 adds the reading's comment as a second line). The
// models differ in their columns, the CT3 also in its meal timings, flags and comments, and in
// waiting for its "TEST*.csv" export before it reads the folder.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>

namespace qz::parsers::rapidtest {

namespace {

struct Item {
    const char *code, *name, *unit, *commentCode, *commentName;
};

// CT3 glucose by meal timing "01".."08", then "00"; any other timing is plain glucose.
constexpr Item kCt3Timed[] = {
    {"2300020", "GLU(朝食前)", "mg/dL", "2300025", "GLU:朝食前(コメント)"},
    {"2300030", "GLU(朝食後)", "mg/dL", "2300035", "GLU:朝食後(コメント)"},
    {"2300040", "GLU(昼食前)", "mg/dL", "2300045", "GLU:昼食前(コメント)"},
    {"2300050", "GLU(昼食後)", "mg/dL", "2300055", "GLU:昼食後(コメント)"},
    {"2300060", "GLU(夕食前)", "mg/dL", "2300065", "GLU:夕食前(コメント)"},
    {"2300070", "GLU(夕食後)", "mg/dL", "2300075", "GLU:夕食後(コメント)"},
    {"2300080", "GLU(就寝前)", "mg/dL", "2300085", "GLU:就寝前(コメント)"},
    {"2300090", "GLU(深夜)", "mg/dL", "2300095", "GLU:深夜(コメント)"},
    {"2300100", "GLU(その他)", "mg/dL", "2300105", "GLU:その他(コメント)"},
};
constexpr Item kCt3Glucose = {"2300010", "GLU", "mg/dL", "2300015", "GLU(コメント)"};
constexpr Item kCt3Ketone = {"2300110", "KET", "mmol/L", "2300115", "KET(コメント)"};
constexpr Item kXp3Glucose = {"2310010", "GLU", "mg/dL", nullptr, nullptr};
constexpr Item kXp3Ketone = {"2310020", "KET", "mmol/L", nullptr, nullptr};

constexpr urine::TextRow kFlags[] = {{"HI", "H"}, {"HH", "H"}, {"LL", "L"}, {"LO", "L"}};

// Columns (1-based) of a reading and the model's rules.
struct Model {
    std::size_t date, time, patient, kind, value;
    bool ct3;
};
constexpr Model kCt3{2, 2, 1, 5, 6, true};
constexpr Model kXp3{1, 14, 2, 6, 11, false};

std::string SixDigits(const std::string& time)
{
    const std::string t = RemoveAll(Trim(time), ":");
    return IsNumber(t) ? FormatNumber(t, "000000") : t;
}

const Item* ItemOf(const urine::CsvFields& c, const Model& m)
{
    const std::string kind = Trim(c[m.kind - 1]);
    if (!m.ct3)
        return kind == "Glu" ? &kXp3Glucose : kind == "Ket" ? &kXp3Ketone : nullptr;
    if (kind == "008")
        return &kCt3Ketone;
    if (kind != "001")
        return nullptr;
    const std::string timing = Trim(c[7]);
    if (timing == "00")
        return &kCt3Timed[8];
    if (timing.size() == 2 && timing[0] == '0' && timing[1] >= '1' && timing[1] <= '8')
        return &kCt3Timed[timing[1] - '1'];
    return &kCt3Glucose;
}

// Why a line is no reading of the model: it is short of the model's columns.
std::string Short(const std::string& line, const Model& m)
{
    const urine::CsvFields c(RemoveAll(line, "\""));
    return c.Has(std::max({m.date, m.time, m.patient, m.kind, m.value}) - 1) ? std::string() : "項目不足";
}

// Line n of a file: one reading, or nothing for a reading without a value. A line of another
// measurement kind is no reading of the meter's: kept raw and said, not dropped without a word.
void Reading(ParseRun& run, const std::string& line, std::size_t n, const Model& m)
{
    const urine::CsvFields c(RemoveAll(line, "\""));
    const std::string value = Trim(c[m.value - 1]);
    const Item* item = ItemOf(c, m);
    if (!item) {
        run.Malformed(line, std::to_string(n) + "行目: 取り込まない測定種別(" + Trim(c[m.kind - 1]) + ")", false);
        return;
    }
    if (value.empty())
        return;
    run.Defaults();
    const std::string when = c[m.date - 1];
    run.line.KensaYmd = RemoveAll(RemoveAll(Trim(m.ct3 ? Left(when, 8) : when), "/"), "-");
    run.line.KensaHm = SixDigits(m.ct3 ? Right(c[m.time - 1], 6) : c[m.time - 1]);
    run.SetPatientId(c[m.patient - 1]);
    run.OpenResultFile();
    if (m.ct3 && Trim(c[8]) == "1")
        run.line.IjyoFlg = urine::MapText(Trim(c[9]), kFlags);
    urine::WriteStrip(run, item->code, item->name, item->unit, urine::QuantText(value));
    if (const std::string comment = m.ct3 ? Trim(c[6]) : std::string(); !comment.empty()) {
        run.line.IjyoFlg.clear();
        urine::WriteStrip(run, item->commentCode, item->commentName, "", FullWidthSigns(comment));
    }
}

void Import(ParseRun& run, const Model& m)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    const auto& ready = cycle.Ready();
    // The CT3 writes its readings first and its "TEST" file last: the folder is read once that is
    // there, and until then the tick ends without a word.
    if (m.ct3 && std::none_of(ready.begin(), ready.end(), [](const std::filesystem::path& p) {
            return NameLike(p.filename().string(), "test*.csv");
        }))
        return;
    // No line per reading: the pass closes with one, naming the last reading's patient.
    run.CloseFilesQuietly();
    int number = 0;
    for (const std::filesystem::path& file : ready) {
        std::vector<std::string> lines;
        // The copy's stamp carries the file's number as well: "<time><nnnn>_<nnnn>.csv".
        if (!TakeInput(run, cycle, file, ++number, "csv", lines, true, ParseRun::RawNumber::InStampToo))
            continue;
        // A line short of the model's columns is refused alone (kept raw, said, an error file of its
        // own); a file of nothing but such lines goes aside whole.
        std::vector<std::string> readings, refused;
        std::vector<std::size_t> lineNo;
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (!lines[n].empty()) {
                readings.push_back(lines[n]);
                lineNo.push_back(n + 1);
                const std::string why = Short(lines[n], m);
                refused.push_back(why.empty() ? why : std::to_string(n + 1) + "行目: " + why);
            }
        if (!cycle.TakeEachAloneAt(file, readings, refused,
                                   [&](std::size_t n) { Reading(run, readings[n], lineNo[n], m); }))
            continue;
        // A file without a reading is set aside, not deleted.
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
    // Inputs set aside (of no bytes, of no result) gave no output.
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
}

} // namespace

void StatStripCT3Edit(ParseRun& run) { Import(run, kCt3); }

void StatStripXP3Edit(ParseRun& run) { Import(run, kXp3); }

} // namespace qz::parsers::rapidtest
