// MostGraph-02 measurement files (2820): comma-separated files in the slot's link folder, one
// measurement per line, one result file per measurement.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <cstdio>

#include <algorithm>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

struct MostItem {
    std::string_view name, unit;
    std::size_t field;
};
// Item n is written as "2820" and n x 10.
constexpr MostItem kItems[] = {
    {"身長", "cm", 7},        {"体重", "kg", 8},          {"R5", "cmH20/L/s", 22},     {"Rex5", "", 62},
    {"Rin5", "", 102},        {"△R5", "", 142},          {"R20", "", 37},             {"Rex20", "", 77},
    {"Rin20", "", 117},       {"△R20", "", 157},         {"R5-R20", "", 57},          {"Rex5-Rex20", "", 97},
    {"Rin5-Rin20", "", 137},  {"△R5-△R20", "", 177},    {"X5", "", 182},             {"Xex5", "cmH20/L/s", 227},
    {"Xin5", "cmH20/L/s", 272}, {"△X5", "cmH20/L/s", 317}, {"Fres", "Hz", 217},       {"Fresex", "Hz", 262},
    {"Fresin", "Hz", 307},    {"△Fres", "Hz", 352},       {"ALX", "cmH20/L", 222},     {"ALXex", "cmH20/L", 267},
    {"ALXin", "cmH20/L", 312}, {"△ALX", "cmH20/L", 357},   {"TV", "L", 362},
};
static_assert(std::size(kItems) == 27);

// One measurement line: its own result file.
void Measurement(ParseRun& run, const std::vector<std::string>& fields)
{
    run.OpenResultFile();
    run.line.KensaYmd = RemoveAll(Left(fields[0], 10), "/");
    run.line.KensaHm = RemoveAll(Right(fields[0], 5), ":") + "00";
    run.SetPatientId(RemoveAll(Trim(fields[2]), "\""));
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
        const MostItem& item = kItems[i];
        if (item.field >= fields.size())
            continue;
        const std::string value = Trim(fields[item.field]);
        if (value.empty())
            continue;
        char code[8];
        std::snprintf(code, sizeof code, "2820%03zu", (i + 1) * 10);
        run.line.KensaCd = code;
        run.line.KensaName = item.name;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.line.Tani = item.unit;
        run.WriteItem();
    }
}

} // namespace

void MostGraphEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // The run's files go over after its last file: every closing line names the last measurement.
    run.NameClosingLinesAtEnd();
    int n = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++n, "csv");
        run.Defaults();
        run.line.Kaisya = "HVE";
        run.line.KensaHm.clear();
        const std::optional<std::string> text = cycle.ReadCp932(file);
        if (!text)
            continue; // it stays, to be read at a later tick, or it was set aside
        // Every line is looked at before any goes over: a measurement whose date is not the
        // device's "YYYY/MM/DD" cannot be placed. It is refused alone and the others go over; a
        // file of no measurement but such lines is set aside whole with its reason.
        struct Row {
            std::vector<std::string> fields;
            std::string line, why; // why the measurement cannot be placed
        };
        std::vector<Row> rows;
        bool anyPlaced = false;
        for (const std::string& line : capture::SplitTableLines(*text)) {
            std::vector<std::string> fields = Split(line, ',');
            if (line.empty() || fields.size() < 8)
                continue;
            const std::string date = RemoveAll(Left(fields[0], 10), "/");
            if (IsDigits(date) && date.size() == 8) {
                rows.push_back({std::move(fields), line, {}});
                anyPlaced = true;
            } else if (fields[0].find_first_of("0123456789") == std::string::npos) {
                // A heading line: no digit where the date stands.
                run.LogLine("日付なしの行を読み飛ばし(" + file.filename().string() + ") -- ");
            } else {
                rows.push_back({{}, line, "日付を読めない行があります(" + fields[0] + ")"});
            }
        }
        const auto cut = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return !r.why.empty(); });
        if (!anyPlaced && cut != rows.end()) {
            cycle.Quarantine(file, cut->why);
            continue;
        }
        for (const Row& row : rows) {
            if (row.why.empty())
                Measurement(run, row.fields);
            else
                run.Malformed(row.line, row.why); // kept raw, said, an error file of its own
        }
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::spirometer
