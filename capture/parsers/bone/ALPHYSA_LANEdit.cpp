// ALPHYSA network edition (2390): CSV files in the link folder, one measurement of one forearm
// site per data line. Each data line gets its own report and result file; with the health-check
// order link (OrderPT "5") field 3 of its lines carries the patient's order code of the day.
#include "capture/common/CaptureDb.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/bone/MachineReport.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "base/foundation/Dates.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qz::parsers::bone {

namespace {

struct DataLine {
    std::vector<std::string> f; // trimmed fields, f[0] is field 1
    std::string date;           // date text as the report shows it
    std::string text;           // the line as read, its quotes removed
    std::string fault;          // why it is no measurement (empty when it is one)
    bool other = false;         // a line of another kind below the measurements: kept raw, no error line
    const std::string& Field(std::size_t n) const
    {
        static const std::string none;
        return n <= f.size() ? f[n - 1] : none;
    }
};

// The date text of field 6: era form "H027/04/01" -> "2015/04/01", western "2015/4/1" -> "20150401".
std::optional<std::string> DateText(const std::string& d)
{
    const std::string first = Left(d, 1);
    if (first == "M" || first == "T" || first == "S" || first == "H" || first == "R") {
        std::string year;
        WarekiToSeireki(first, Trim(Mid(d, 2, 3)), year);
        if (year.empty())
            return std::nullopt;
        return std::to_string(std::atoi(year.c_str())) + Right(d, 6);
    }
    const std::vector<std::string> parts = Split(d, '/');
    if (parts.size() < 3)
        return std::nullopt;
    return FormatNumber(Trim(parts[0]), "0000") + FormatNumber(Trim(parts[1]), "00") + FormatNumber(Trim(parts[2]), "00");
}

// The data lines of a file, each a measurement or the reason it is none.
std::vector<DataLine> ReadFile(const std::string& text)
{
    std::vector<DataLine> lines;
    for (const std::string& raw : TextLines(text)) {
        DataLine line;
        line.text = RemoveAll(raw, "\"");
        if (Trim(line.text).empty())
            continue; // blank lines
        if (line.text[0] < '0' || line.text[0] > '9') {
            // Column titles head the file; below a measurement such a line is no title but a line
            // of another kind, kept raw and said, not dropped without a word.
            if (!lines.empty()) {
                line.fault = "測定データではない行";
                line.other = true;
                lines.push_back(std::move(line));
            }
            continue;
        }
        for (const std::string& f : Split(line.text, ','))
            line.f.push_back(Trim(f));
        if (line.f.size() < 10) {
            line.fault = "10項目に満たないデータ行";
        } else if (const std::optional<std::string> date = DateText(line.Field(6))) {
            line.date = *date;
        } else {
            line.fault = "測定日が読めないデータ行";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string SexOf(const std::string& text)
{
    if (text.find("男性") != std::string::npos)
        return "男性";
    return text.find("女性") != std::string::npos ? "女性" : "";
}

} // namespace

void ALPHYSA_LANEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // Every file's closing line names the patient and entry key of the last line written.
    run.NameClosingLinesAtEnd();
    // Field 3 carries the order code found for the line, never the command line's entry key.
    std::optional<capture::CaptureDb> db;
    bool dbTried = false;
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        const std::optional<std::string> bytes = cycle.ReadCp932(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick, or it was set aside
        const std::vector<DataLine> lines = ReadFile(*bytes);
        // Each data line is a measurement of its own: one that is none is refused alone (kept raw,
        // said, an error file of its own) beside those that go over; a file of nothing else goes
        // aside whole.
        const auto bad = std::find_if(lines.begin(), lines.end(), [](const DataLine& d) { return !d.fault.empty(); });
        if (bad != lines.end() &&
            std::all_of(lines.begin(), lines.end(), [](const DataLine& d) { return !d.fault.empty(); })) {
            cycle.Quarantine(file, bad->fault + ": " + bad->text);
            continue;
        }
        for (const DataLine& d : lines) {
            if (!d.fault.empty()) {
                run.Malformed(d.text, d.fault, !d.other);
                continue;
            }
            run.Defaults();
            run.SetPatientId(d.Field(1));
            run.line.KensaYmd = RemoveAll(d.date, "/");
            std::string orderKey;
            if (run.Ctx().settings.orderPT == "5") {
                if (!dbTried) {
                    db = capture::CaptureDb::Open(run.Ctx());
                    dbTried = true;
                }
                std::optional<std::string> order =
                    db ? db->OrderCdGet(run.line.KensaYmd, run.Code(), run.line.KanjyaId) : std::nullopt;
                if (order) {
                    orderKey = *order;
                } else {
                    const std::string text = "オーダデータなし -- " + run.Code() + "-" + run.line.KensaYmd + "-" +
                                             run.Code() + "-" + run.line.KanjyaId + ":" + run.Ctx().Now().LogText();
                    run.LogTexts(text, text);
                }
            }
            run.Ctx().entryKey = orderKey;

            const std::string site = d.Field(7);
            MachineReport report(run, "ALPHYSA");
            run.line.GazouFile = report.PathText();
            report.Item("ID", run.line.KanjyaId);
            report.Item("性別", SexOf(d.Field(3)));
            report.Item("検査日", d.date);
            report.Item("年齢", WholeNumber(d.Field(4)), "歳");
            report.Item("前腕の長さ", "", "cm");
            report.Item("骨密度" + site, ShortNumber(d.Field(10)), "g/cm2");
            // The instrument's own labels name R3 whatever the site.
            report.Item("Z-R3", "", "SD");
            if (d.f.size() >= 11)
                report.Item("%Z%-R3", ShortNumber(d.Field(11)), "%");
            if (d.f.size() >= 12) {
                report.Item("T-R3", "", "SD");
                report.Item("%T%-R3", ShortNumber(d.Field(12)), "%");
            }
            report.Item("骨塩量" + site, ShortNumber(d.Field(8)), "g");
            report.Item("骨面積" + site, ShortNumber(d.Field(9)), "cm2");
            report.Write();

            run.OpenResultFile();
            const auto value = [&](std::size_t n) { return FullWidthSigns(ShortNumber(d.Field(n))); };
            const std::string name = "骨密度" + site;
            const char* sites[][2] = {{"R3", "2330020"}, {"R6", "2330120"}, {"R10", "2330220"}};
            std::string code = name, unit;
            for (const auto& s : sites)
                if (site == s[0]) {
                    code = s[1];
                    unit = "g/cm2";
                }
            chemistry::WriteComputed(run, code, name, value(10), unit);
            if (d.f.size() >= 12)
                chemistry::WriteComputed(run, "2330270", "%YAM", value(12), "%");
            chemistry::WriteComputed(run, "2330280", "骨塩量", value(8), "g");
            chemistry::WriteComputed(run, "2330290", "骨面積", value(9), "cm2");
            if (d.f.size() >= 11)
                chemistry::WriteComputed(run, "2330040", "%AGE", value(11), "%");
        }
        // Every result file of the input is in the hand-over folder before the input goes.
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::bone
