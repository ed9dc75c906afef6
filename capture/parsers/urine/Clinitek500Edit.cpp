// Siemens Clinitek 500 / Advantus (0320): the records of a reception in block files, "|"-separated;
// "P" records name the sample, "R" records carry the strip results. One result file per sample.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <filesystem>

namespace qz::parsers::urine {

namespace {

constexpr StripItem kItems[] = {
    {"試験紙", "0320010"}, {"GLU", "0320020"}, {"BIL", "0320030"}, {"KET", "0320040"}, {"SG", "0320050"},
    {"OB", "0320060"},     {"pH", "0320070"},  {"PRO", "0320080"}, {"URO", "0320090"}, {"NIT", "0320100"},
    {"LEU", "0320110"},    {"COL", "0320120"}, {"CLA", "0320130"}, {"CRE", "0320140"}, {"P:C", "0320150"},
    {"ALB", "0320160"},    {"A:C", "0320170"},
};

constexpr TextRow kUro[] = {{"0.1^E.U./dL", "+/-"},
                            {"1.0^E.U./dL", "+/-"},
                            {"2.0^E.U./dL", "1+"},
                            {"4.0^E.U./dL", "2+"},
                            {">=8.0^E.U./dL", "3+"}};

struct Sample {
    std::string kanjyaId, ymd, hm, kentai;
    // The same sample: patient, date and time (a second "P" of one examination adds to its file).
    bool Same(const Sample& o) const { return kanjyaId == o.kanjyaId && ymd == o.ymd && hm == o.hm; }
};

struct Collected {
    std::string name, result;
    Sample sample;
};

// The text of a record line: a frame's tail (ETX or ETB and its checksum) is not part of it.
std::string RecordText(const std::string& line) { return line.substr(0, line.find_first_of("\x03\x17")); }

bool FromMaker(const std::string& sender) { return sender.rfind("BAYER", 0) == 0 || sender.rfind("SIEMENS", 0) == 0; }

} // namespace

void Clinitek500Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    // Items before the first sample record carry no patient, date, time or sample number.
    Sample current;
    std::vector<Collected> items;
    chemistry::ContinuedRecords continued(run);
    // A sample record without its sample, time and patient fields is refused with the results that
    // follow it up to the next sample record, so that none goes over under the sample before.
    bool sampleRefused = false;
    for (int n = 1; n <= run.Input().blockCount - 1; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            const std::string text = "受信データなし -- " + run.Code() + "-" + run.line.KanjyaId + "-" +
                                     run.line.EntryKey + "-" + file.string() + ":" + run.Ctx().Now().LogText();
            run.LogTexts(text, text);
            continue;
        }
        run.RawSaveFile(file, n, "csv");
        for (std::string line : ReadBlockLines(file, run)) {
            if (line.empty() || !continued.Take(line))
                continue;
            const CsvFields f(RecordText(line), '|');
            const char type = f[0].empty() ? '\0' : f[0].back();
            if (type == 'H' || type == 'L' || (type == 'P' && f[1] == "1"))
                sampleRefused = false;
            if (sampleRefused)
                continue;
            if (type == 'P' && (f[1] == "1" || f[1] == "2") && !f.Has(4)) {
                sampleRefused = f[1] == "1";
                run.Refused("検体レコードの項目数不正(" + std::to_string(f.Count()) + "項目)");
                continue;
            }
            if (type == 'H' && !FromMaker(f[4])) {
                run.OpenResultFile();
                run.WriteErrorLine("測定種別エラー。str=" + Trim(Left(f[4], 3)));
                run.HandOver();
                return;
            }
            if (type == 'P' && f[1] == "1") {
                current.kentai = SampleNo6(Trim(f[2]));
                const std::string when = Trim(f[3]);
                current.ymd = Left(when, 8);
                current.hm = Mid(when, 9, 6);
                run.SetPatientId(f[4]);
                current.kanjyaId = run.line.KanjyaId;
            } else if (type == 'P' && f[1] == "2") {
                items.push_back({"試験紙", f[4], current});
            } else if (type == 'R') {
                if (!f.Has(5)) {
                    // No test name or result: this record alone is refused.
                    run.Refused("結果レコードの項目数不正(" + std::to_string(f.Count()) + "項目)");
                    continue;
                }
                std::string name = Trim(f[3]) == "WBC" ? "LEU" : f[3];
                std::string result = name == "URO" ? UroGrade(run, f[5], kUro) : f[5];
                items.push_back({std::move(name), std::move(result), current});
            }
        }
    }
    if (items.empty()) {
        run.HandOver(); // nothing collected: only a refused record's error line goes over
        return;
    }
    const Sample* last = nullptr;
    for (const Collected& item : items) {
        if (!last || !item.sample.Same(*last))
            run.OpenResultFile(); // every sample its own file
        last = &item.sample;
        run.line.KanjyaId = Trim(item.sample.kanjyaId);
        run.line.KensaYmd = item.sample.ymd;
        run.line.KensaHm = item.sample.hm;
        run.line.KentaiNo = item.sample.kentai;
        const StripItem* row = FindStrip(kItems, item.name);
        WriteStrip(run, row ? row->code : item.name, item.name, "", FullWidthSigns(item.result));
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
