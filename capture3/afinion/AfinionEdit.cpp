#include "capture3/afinion/AfinionEdit.h"

#include <array>
#include <string_view>
#include <vector>

#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"

namespace qz::capture3 {

namespace {

using parsers::AstmRecord;

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kItems{{
    {"Chol", "2100010"},
    {"LDL", "2100020"},
    {"HDL", "2100030"},
    {"Trig", "2100040"},
    {"non-HDL", "2100050"},
    {"Chol/HDL", "2100060"},
    {"HbA1c", "2100070"},
    {"CRP", "2100080"},
    {"Alb", "2100090"},
    {"Creat", "2100100"},
    {"ACR", "2100110"},
}};

std::string ItemCode(const std::string& test)
{
    for (const auto& [name, code] : kItems)
        if (name == test) return std::string(code);
    return test;
}

struct Flag {
    std::string_view ijyo, comment;
};

Flag FlagOf(std::string_view flag)
{
    if (flag == "<" || flag == "L" || flag == "LL") return {"L", ""};
    if (flag == ">" || flag == "H" || flag == "HH") return {"H", ""};
    if (flag == "!") return {"", "result ambiguous"};
    return {"", ""};
}

struct Row {
    std::string test, value, unit, patientId, flag;
    int patientSeq = 0;
};

} // namespace

void AfinionEdit(parsers::ParseRun& run)
{
    std::vector<Row> rows;
    std::string patientId, ymd, hm;
    int patientSeq = 0;
    for (int i = 1; i < run.Input().blockCount; ++i) {
        const std::filesystem::path file = run.BlockFile(i);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        run.RawSaveFile(file, i, "txt");
        parsers::AstmAssembler assembler;
        AstmRecord record;
        for (const std::string& line : parsers::ReadBlockLines(file, run)) {
            if (line.find('|') == std::string::npos || !assembler.Feed(line, record)) continue;
            if (record.type == 'P') {
                patientId = qz::Trim(parsers::RemoveAll(record.Field(4), "-"));
                ++patientSeq;
            } else if (record.type == 'R' && record.Count() < 3) {
                // Without its test name the record is skipped whole; it is kept raw with a log line.
                run.KeepUnread(parsers::RecordText(record));
            } else if (record.type == 'R') {
                Row row;
                row.test = parsers::RemoveAll(qz::Trim(record.Field(3)), "^");
                row.value = qz::Trim(record.Field(4));
                row.unit = qz::Trim(record.Field(5));
                row.flag = qz::Trim(record.Field(7));
                row.patientId = patientId;
                row.patientSeq = patientSeq;
                const std::string done = qz::Trim(record.Field(13));
                if (ymd.empty() && !done.empty()) {
                    ymd = done.substr(0, 8);
                    hm = done.size() >= 6 ? done.substr(done.size() - 6) : done;
                }
                rows.push_back(std::move(row));
            }
        }
    }

    run.Ctx().curKanjyaId = "0";
    run.Ctx().curEntryKey = "0";
    if (rows.empty()) {
        run.line.KanjyaId = "0";
        run.line.EntryKey = "0";
        run.LogLine("検査データなし -- ");
        return;
    }
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        if (n == 0 || row.patientSeq != rows[n - 1].patientSeq) run.OpenResultFile();
        run.Defaults();
        run.line.KensaYmd = ymd;
        run.line.KensaHm = hm;
        run.SetPatientId(row.patientId);
        run.line.KensaCd = ItemCode(row.test);
        run.line.KensaName = row.test;
        const Flag flag = FlagOf(row.flag);
        run.line.IjyoFlg = std::string(flag.ijyo);
        run.line.Comment = std::string(flag.comment);
        const std::string value = parsers::FullWidthSigns(parsers::FormatKeepDecimals(row.value));
        if (value.empty()) continue;
        run.line.KensaDt = value;
        run.line.Tani = row.unit;
        run.WriteItem();
    }
    // Every file goes over, also one whose patient had only empty values (the main program's import
    // passes an empty file over); its hand-over name is taken like any other. The transmission closes
    // with one line, naming the patient of the last row.
    run.CloseFilesQuietly();
    run.HandOver(parsers::EmptyFile::HandOver);
    if (run.Report().resultLines == 0) run.line.EntryKey = "0";
    run.ClosingLine();
}

} // namespace qz::capture3
