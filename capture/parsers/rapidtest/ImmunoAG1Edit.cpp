// IMMUNO AG1 (2370) and Veritor Plus (2470): result files of HL7-style segments in the link folder,
// a line per OBX, the lines of each patient and day in a result file of their own. The models differ in the file extension and in
// the Veritor waiting for its "RECORD.CSV" before it reads the folder.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <algorithm>

namespace qz::parsers::rapidtest {

namespace {

constexpr urine::TextRow kTests[] = {{"FLUA", "2370010"}, {"FLUB", "2370020"}, {"MYCO", "2370030"}, {"ADENO", "2370040"}};
constexpr urine::TextRow kJudgements[] = {{"0", "未判定"}, {"1", "陰性"}, {"2", "陽性"}};

struct Model {
    const char* pattern;
    const char* gate; // the file that must be there before the folder is read, or null
};

std::string Segment(const std::string& field0) { return field0.size() > 3 ? Right(field0, 3) : field0; }

// OBX-14 is the examination date. An analyser that writes it as an HL7 time stamp
// ("YYYYMMDDHHMM[SS]") gives its date as the first eight digits: the results are filed by day, and
// a whole time stamp in the date field would have the main program refuse the file.
std::string ExaminationDate(const std::string& field)
{
    const std::string date = Trim(field);
    return date.size() > 8 && date.size() <= 14 && IsDigits(date) ? date.substr(0, 8) : date;
}

// One input file: a line per OBX, the patient of the file's PID (none read yet: "0"). The lines of
// each patient and day go over in a result file of their own, as the main program files a result
// file under its first line's patient and date.
void ReadFile(ParseRun& run, const std::vector<std::string>& lines)
{
    std::string patient;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty())
            continue;
        const urine::CsvFields f(RemoveAll(line, "\""), '|');
        const std::string segment = Segment(f[0]);
        if (segment == "MSH" || segment == "OBR")
            continue; // the message's own segments, which carry nothing for the import
        if (segment == "OBX" && !f.Has(5)) {
            // A result without its value is no result: refused alone (kept raw, said, an error file
            // of its own), and the results around it go over.
            run.Malformed(line, std::to_string(n + 1) + "行目: 項目不足");
            continue;
        }
        if (segment != "PID" && segment != "OBX") {
            // A line of a kind the import does not read: kept raw and said, not dropped without a word.
            run.Malformed(line, std::to_string(n + 1) + "行目: 取り込まないセグメント(" + segment + ")", false);
            continue;
        }
        if (segment == "PID") {
            patient = !f[4].empty() ? f[4] : Trim(f[3]);
        } else if (segment == "OBX") {
            // The test name is the text before the first "^"; a field without one names no test
            // (never the test of another result).
            std::string test;
            if (f[3].find('^') != std::string::npos)
                test = Trim(f[3].substr(0, f[3].find('^')));
            run.Defaults();
            run.line.KensaYmd = ExaminationDate(f[14]);
            run.line.KensaHm = "000000";
            run.line.KentaiNo = "000000";
            run.line.Kaisya = "HVM";
            run.SetPatientId(patient);
            run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd);
            const std::string flag = Trim(f[8]);
            run.line.IjyoFlg = flag == "H" || flag == "L" ? flag : "";
            // A test the table does not know is its own item code.
            urine::WriteStrip(run, urine::MapText(test, kTests), test, Trim(f[6]),
                              FullWidthSigns(urine::MapText(Trim(f[5]), kJudgements)));
        }
    }
}

void Import(ParseRun& run, const Model& m)
{
    ImportCycle cycle(run, m.pattern, ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    const auto& ready = cycle.Ready();
    // Until the gate file is there the tick ends without a word.
    if (m.gate && std::none_of(ready.begin(), ready.end(), [&](const std::filesystem::path& p) {
            return NameLike(p.filename().string(), m.gate);
        }))
        return;
    // One closing line for the pass, naming the last record's patient.
    run.CloseFilesQuietly();
    int number = 0;
    for (const std::filesystem::path& file : ready) {
        std::vector<std::string> lines;
        if (!TakeInput(run, cycle, file, ++number, "txt", lines, true))
            continue;
        run.OpenResultFile();
        ReadFile(run, lines);
        // A file without OBX is set aside, nothing goes over.
        cycle.HandOverAndRemove(file);
    }
    // Inputs set aside (of no bytes, of no result) gave no output.
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
}

} // namespace

void ImmunoAG1Edit(ParseRun& run) { Import(run, {"*.dat", nullptr}); }

void VeritorEdit(ParseRun& run) { Import(run, {"*.csv", "record.csv"}); }

} // namespace qz::parsers::rapidtest
