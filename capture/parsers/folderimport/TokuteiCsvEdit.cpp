// A region's specific health-check result files: a header line naming the columns, then one line per
// examinee with date, sample number, patient and up to thirty results in the columns 41 to 70,
// each found by its header name. Every examinee becomes a result file of its own.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "base/foundation/Text.h"

namespace qz::parsers::folderimport {

namespace {

struct Item {
    std::string_view number, name;
    bool keepAsSent; // qualitative: the value is written as it came
};
constexpr Item kItems[] = {
    {"010", "ＡＳＴ(ＧＯＴ)", false},       {"020", "ＡＬＴ(ＧＰＴ)", false},
    {"030", "γ－ＧＴ(γ－ＧＴＰ)", false}, {"040", "アミラーゼ", false},
    {"050", "尿素窒素", false},             {"060", "尿酸", false},
    {"070", "クレアチニン", false},         {"080", "血糖", false},
    {"090", "総コレステロール", false},     {"100", "ＨＤＬコレステロール", false},
    {"110", "中性脂肪", false},             {"120", "ＬＤＬｺﾚｽﾃﾛｰﾙ", false},
    {"130", "白血球", false},               {"140", "赤血球", false},
    {"150", "血色素量", false},             {"160", "ヘマトクリット", false},
    {"170", "ＭＣＶ", false},               {"180", "ＭＣＨ", false},
    {"190", "ＭＣＨＣ", false},             {"200", "血小板", false},
    {"210", "HbA1c(NGSP)", false},          {"220", "ＨＢｓ抗原", false},
    {"230", "ＨＣＶ抗体", false},           {"240", "蛋白定性", true},
    {"250", "糖定性", true},                {"260", "潜血", true},
    {"270", "便潜血", true},                {"280", "２・５－ヘキサンジオン", true},
    {"290", "馬尿酸", true},                {"300", "メチル馬尿酸", true},
};

constexpr std::size_t kFirstResult = 40, kLastResult = 69; // columns 41 to 70, 0-based

const Item* FindItem(std::string_view header)
{
    for (const Item& item : kItems)
        if (item.name == header)
            return &item;
    return nullptr;
}

// Year, month and day between "/", each filled with zeros to "0000", "00" and "00" ("24/3/5" ->
// "00240305"); a part that is no number stays as it is.
std::string ExamDate(const std::string& column)
{
    const std::vector<std::string> parts = Split(column, '/');
    std::string ymd;
    const std::size_t widths[] = {4, 2, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string part = i < parts.size() ? Trim(parts[i]) : std::string();
        ymd += IsDigits(part) && part.size() < widths[i] ? std::string(widths[i] - part.size(), '0') + part : part;
    }
    return ymd;
}

void Examinee(ParseRun& run, const std::vector<std::string>& header, const std::vector<std::string>& cols)
{
    CurrentLine& l = run.line;
    // Each examinee starts from the start values: a short line takes nothing of the one before.
    run.Defaults();
    l.KensaYmd.clear();
    l.KensaHm.clear();
    l.Kaisya = "HVE";
    l.EntryKey = run.Ctx().entryKey;
    run.OpenResultFile();
    if (cols.size() > 3) {
        // Without "/" the day of the import.
        l.KensaYmd = cols[3].find('/') != std::string::npos ? ExamDate(cols[3]) : run.Ctx().Now().Ymd();
    }
    if (cols.size() > 5)
        l.KentaiNo = SampleNo6(Trim(cols[5]));
    if (cols.size() > 11)
        run.SetPatientId(cols[11]);
    else
        run.ApplyCommandLinePatient();
    for (std::size_t c = kFirstResult; c <= kLastResult && c < cols.size(); ++c) {
        const Item* item = c < header.size() ? FindItem(header[c]) : nullptr;
        if (!item)
            continue;
        l.KensaName = std::string(item->name);
        l.KensaCd = run.Code() + std::string(item->number);
        l.Tani.clear();
        l.KensaDt = Trim(cols[c]);
        if (l.KensaDt.empty())
            continue;
        if (!item->keepAsSent)
            l.KensaDt = FormatKeepDecimals(l.KensaDt);
        l.KensaDt = FullWidthSigns(l.KensaDt);
        run.WriteItem();
    }
}

} // namespace

void TokuteiCsvEdit(ParseRun& run)
{
    run.Defaults();
    const std::string& inData = run.Ctx().settings.inData;
    std::error_code ec;
    if (inData.empty() || !std::filesystem::is_directory(inData, ec)) {
        // Said at every tick while the folder is missing or not set; the polling goes on.
        run.LogLine("連携フォルダなし -- " + inData + " ");
        return;
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    // Every file's closing line names the examinee read last.
    run.NameClosingLinesAtEnd();
    EachInput(run, cycle, [&](const std::filesystem::path& file, const std::vector<std::string>& lines) {
        std::vector<std::string> header;
        // A line that gave no result (one cut short, a line of another file, an examinee of no
        // value) is kept raw and said, not gone with its input without a word.
        UntakenRecords untaken(run);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty())
                continue;
            // Cut at every ","; quotes stay part of the text, header names are compared as they stand.
            std::vector<std::string> cols = Split(lines[i], ',');
            if (i == 0)
                header = std::move(cols);
            else
                untaken.Read(i + 1, lines[i], [&] { Examinee(run, header, cols); });
        }
        untaken.Keep("行");
        // An examinee without any value leaves no file: "Size=0のため出力なし -- ".
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    });
}

} // namespace qz::parsers::folderimport
