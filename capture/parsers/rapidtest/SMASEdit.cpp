// SMAS sperm motility analysis (3080): CSV files in the link folder, two header lines, then one
// data line per analysis with up to 100 values; every data line is one result file.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <algorithm>
#include <cstdio>

namespace qz::parsers::rapidtest {

namespace {

struct SmasItem {
    const char* name;
    const char* unit;
};

constexpr SmasItem kSample[] = {
    {"精液量", "ml"},
    {"希釈倍率", ""},
    {"ｐＨ", ""},
    {"正常形態精子率", "%"},
    {"禁欲期間", ""},
    {"容器の種類", "μm"},
    {"校正(実寸法)", "μm/画素"},
    {"測定温度", "℃"},
    {"対物レンズ", ""},
    {"使用顕微鏡", ""},
    {"記録速度", "枚/秒"},
    {"コメント", ""},
    {"手動修正ﾌﾗｸﾞ(運動精子)", ""},
    {"手動修正ﾌﾗｸﾞ(不動精子)", ""},
    {"直線速度の分布A(ＷＨＯ推奨４分類)", "%"},
    {"直線速度の分布B(ＷＨＯ推奨４分類)", "%"},
    {"直線速度の分布C(ＷＨＯ推奨４分類)", "%"},
    {"直線速度の分布D(不動精子)", "%"},
    {"曲線速度の分布A(ＷＨＯ推奨４分類)", "%"},
    {"曲線速度の分布B(ＷＨＯ推奨４分類)", "%"},
    {"曲線速度の分布C(ＷＨＯ推奨４分類)", "%"},
    {"曲線速度の分布D(不動精子)", "%"},
};

// Items 23 to 100: one block of these measures per field of view.
constexpr const char* kViews[] = {"全視野", "視野(1)", "視野(2)", "視野(3)", "視野(4)", "視野(5)"};
constexpr SmasItem kMeasures[] = {
    {"精子濃度", "百万／ｍｌ"},
    {"総精子数", "百万"},
    {"精子運動率", "％"},
    {"運動精子濃度", "百万／ｍｌ"},
    {"総運動精子数", "百万"},
    {"運動精子数", ""},
    {"不動精子数", ""},
    {"解析精子数", ""},
    {"直線速度(平均)", "μm／秒"},
    {"曲線速度(平均)", "μm／秒"},
    {"直進性(平均)", ""},
    {"頭部振幅(平均)", "μm"},
    {"頭部振動数(平均)", "Ｈｚ"},
};

constexpr std::size_t kItems = 100;

// Item n (1 to 100) on the current line.
void WriteValue(ParseRun& run, std::size_t n, const std::string& text)
{
    char number[8];
    std::snprintf(number, sizeof number, "%03zu", n < kItems ? n * 10 : std::size_t{995});
    run.line.KensaCd = run.Code() + number;
    if (n <= std::size(kSample)) {
        run.line.KensaName = kSample[n - 1].name;
        run.line.Tani = kSample[n - 1].unit;
    } else {
        const std::size_t k = n - std::size(kSample) - 1;
        const SmasItem& m = kMeasures[k % std::size(kMeasures)];
        run.line.KensaName = std::string(kViews[k / std::size(kMeasures)]) + "/" + m.name;
        run.line.Tani = m.unit;
    }
    const std::string value = Trim(text);
    run.line.KensaDt = FullWidthSigns(IsNumber(value) ? FormatKeepDecimals(value) : value);
    run.WriteItem();
}

// A date column written with "/" but without year, month and day.
bool BrokenDate(const std::string& line)
{
    const urine::CsvFields f(line);
    return f[1].find('/') != std::string::npos && Split(f[1], '/').size() < 3;
}

// Date "Y/M/D" and time "H:M[:S]" as the record takes them.
void DateAndTime(ParseRun& run, const urine::CsvFields& f)
{
    if (f.Has(1)) {
        const std::string& date = f[1];
        if (date.find('/') == std::string::npos) {
            run.line.KensaYmd = run.Ctx().Now().Ymd();
        } else {
            const std::vector<std::string> p = Split(date, '/');
            run.line.KensaYmd = FormatNumber(p[0], "0000") + FormatNumber(p[1], "00") + FormatNumber(p[2], "00");
        }
    }
    if (f.Has(2)) {
        const std::string& time = f[2];
        if (time.find(':') == std::string::npos) {
            run.line.KensaHm = Right(run.Ctx().Now().Stamp(), 6);
        } else {
            const std::vector<std::string> p = Split(time, ':');
            run.line.KensaHm = FormatNumber(p[0], "00") + FormatNumber(p[1], "00") + "00";
        }
    }
}

void DataLine(ParseRun& run, const std::string& text)
{
    const urine::CsvFields f(text);
    DateAndTime(run, f);
    run.OpenResultFile();
    const std::string sample = RemoveAll(Trim(f[0]), "_");
    run.line.KentaiNo = IsNumber(sample) ? SampleNo6(sample) : sample;
    if (f.Has(3))
        run.SetPatientId(f[3]);
    for (std::size_t n = 1; n <= kItems && f.Has(n + 7); ++n)
        WriteValue(run, n, f[n + 7]);
}

} // namespace

void SMASEdit(ParseRun& run)
{
    // A link folder that is not there ends the tick without a word.
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent);
    // Every file's closing line names the sample read last.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        std::vector<std::string> lines;
        if (!TakeInput(run, cycle, file, ++number, "csv", lines, true))
            continue;
        // The header lines are the first two, empty or not; every further line is a sample.
        std::vector<std::string> samples, refused;
        std::vector<std::size_t> lineNo;
        for (std::size_t k = 2; k < lines.size(); ++k)
            if (!lines[k].empty()) {
                samples.push_back(lines[k]);
                lineNo.push_back(k + 1);
                refused.push_back(BrokenDate(lines[k]) ? "年月日のない日付" : "");
            }
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.line.Kaisya = "HVE";
        run.line.EntryKey = run.Ctx().entryKey;
        // A sample whose date lacks a part is refused alone and the others go over; a file of
        // nothing but such samples goes aside whole. A line that gave no value (one cut short, a
        // line of another file) is kept raw and said, not gone with its input without a word.
        UntakenRecords untaken(run);
        const bool taken = cycle.TakeEachAloneAt(file, samples, refused, [&](std::size_t n) {
            untaken.Read(lineNo[n], samples[n], [&] { DataLine(run, samples[n]); });
        });
        untaken.Keep("行");
        if (taken)
            cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::rapidtest
