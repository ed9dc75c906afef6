// Link-folder imports of single files per examination: the Uniteaα cardiothoracic ratio (2260), the
// AD-6904A data collection adapter (2270, "Kekka*.ctl" announcing a CSV of the same name) and the
// sleep apnoea test (2770, labelled summary lines with the recording's images beside them).
#include "capture/common/ItemTables.h"
#include "base/foundation/Files.h"
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/SafeName.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/vitals/VitalsParsers.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace qz::parsers::vitals {

namespace fs = std::filesystem;

namespace {

std::string Field(const std::vector<std::string>& f, std::size_t n) { return n >= 1 && n <= f.size() ? f[n - 1] : ""; }

std::string LowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return s;
}

} // namespace

void UniteaEdit(ParseRun& run)
{
    static constexpr struct {
        std::size_t column;
        const char* drop;
        ItemDef item;
    } kItems[] = {{6, "%", {"2260010", "心胸郭比", "%"}},
                  {7, "mm", {"2260020", "心臓幅", "mm"}},
                  {8, "mm", {"2260030", "肺郭幅", "mm"}}};
    const std::string& inData = run.Ctx().settings.inData;
    std::error_code ec;
    if (inData.empty() || !fs::is_directory(inData, ec)) {
        // Said at every tick while the folder is missing; the polling goes on.
        ShortLogLine(run, "対象フォルダが存在していません Folder=" + inData + " -- ");
        return;
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        std::string why;
        const auto lines = FileLines(cycle.OnDisk(file), TextCode::Cp932, &why);
        if (!lines) {
            cycle.Quarantine(file, why);
            continue;
        }
        // Every line after the header is an examination, an empty one too: it gives an empty result
        // file ("Size=0のため出力なし -- ") and its registration pair. One of some text that gave no
        // value (a line cut short, a line of another file) is kept raw and said as well, not gone
        // with its input without a word.
        UntakenRecords untaken(run);
        for (std::size_t n = 1; n < lines->size(); ++n) {
            untaken.Read(n + 1, (*lines)[n], [&] {
                const std::vector<std::string> f = Split((*lines)[n], ',');
                auto column = [&](std::size_t c) { return RemoveAll(Trim(Field(f, c)), "\""); };
                run.OpenResultFile();
                run.Defaults();
                run.SetPatientId(column(1));
                std::string when = column(5);
                for (const char* drop : {"-", "/", "年", "月", "日"})
                    when = RemoveAll(when, drop);
                const Columns c(when);
                run.line.KensaYmd = c.Mid(1, 8);
                run.line.KensaHm = RemoveAll(c.Len() >= 8 ? c.From(c.Len() - 7) : c.Text(), ":");
                for (const auto& k : kItems)
                    EmitReading(run, k.item, RemoveAll(column(k.column), k.drop));
                // Registered once the results are bound to go over, before their closing lines.
                cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
            });
        }
        untaken.Keep("行");
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

void AD6904AEdit(ParseRun& run)
{
    struct Code {
        const char* code;
        const char* name;
        const char* unit;
    };
    static constexpr Code kCodes[] = {
        {"1101", "身長", "cm"},
        {"1102", "体重", "kg"},
        {"1103", "BMI", ""},
        {"1001", "最高血圧(1)", "mmHg"},
        {"1002", "最低血圧(1)", "mmHg"},
        {"1003", "脈拍数(1)", "bpm"},
        {"1004", "最高血圧(2)", "mmHg"},
        {"1005", "最低血圧(2)", "mmHg"},
        {"1006", "脈拍数(2)", "bpm"},
        {"1201", "遠用裸眼(右)", ""},
        {"1202", "遠用裸眼(左)", ""},
        {"1203", "遠用矯正(右)", ""},
        {"1204", "遠用矯正(左)", ""},
        {"1401", "眼圧値(右)", "mmHg"},
        {"1402", "眼圧値(左)", "mmHg"},
        {"1301", "聴力1000Hz選別(右)", ""},
        {"1302", "聴力1000Hz選別(左)", ""},
        {"1303", "聴力4000Hz選別(右)", ""},
        {"1304", "聴力4000Hz選別(左)", ""},
        {"1315", "聴力1000Hz閾値(右)", "dB"},
        {"1316", "聴力1000Hz閾値(左)", "dB"},
        {"1321", "聴力4000Hz閾値(右)", "dB"},
        {"1322", "聴力4000Hz閾値(左)", "dB"},
        {"1501", "肺活量(VC)", "L"},
        {"1502", "肺活量比(%VC)", "%"},
        {"1503", "努力肺活量(FVC)", "L"},
        {"1504", "努力肺活量比(%FVC)", "%"},
        {"1505", "1秒量", "L"},
        {"1506", "1秒率", "%"},
        {"1601", "腹囲", "cm"},
    };
    ImportCycle cycle(run, "kekka*.ctl", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate,
                      ImportCycle::EmptyInput::Marker);
    // One closing line for the call, and only when it wrote a line: it names the patient of the
    // last data line read.
    run.CloseFilesQuietly();
    run.Defaults();
    int number = 0;
    for (const fs::path& control : cycle.Ready()) {
        ++number;
        // The control file announces its data file; without one (or while it is written) it waits.
        const auto data = FileNamed(control.parent_path(), control.stem().string(), "csv");
        if (!data || !cycle.CompanionReady(*data))
            continue;
        std::string why;
        const auto lines = FileLines(cycle.OnDisk(*data), TextCode::Cp932, &why);
        if (!lines) {
            if (cycle.Quarantine(*data, why))
                cycle.Quarantine(control, "データファイル読込不可");
            continue;
        }
        run.OpenResultFile();
        const auto known = [&](const std::string& field) {
            const std::string code = Trim(field);
            return std::find_if(std::begin(kCodes), std::end(kCodes), [&](const Code& c) { return code == c.code; });
        };
        UntakenRecords untaken(run);
        for (std::size_t n = 0; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            const std::vector<std::string> f = Split(line, ',');
            // A line each person's results stand on alone: one that cannot be read whole is refused
            // by itself (kept raw, said, an error file of its own), the lines beside it go over.
            if (f.size() < 3) {
                if (!Trim(line).empty())
                    run.Malformed(line, "日付・時刻・IDがありません");
                continue;
            }
            run.line.KensaYmd = f[0];
            run.line.KensaHm = f[1];
            run.SetPatientId(f[2]);
            if (f.size() % 2 == 0 && known(f.back()) != std::end(kCodes)) {
                run.Malformed(line, "項目コード " + Trim(f.back()) + " に値がありません");
                continue;
            }
            // Pairs of adapter code and value; a code the table does not know is passed over with its
            // value. A line that gave none (a line of another file) is kept raw and said.
            untaken.Read(n + 1, line, [&] {
                for (std::size_t j = 3; j + 1 < f.size(); j += 2) {
                    const auto row = known(f[j]);
                    if (row == std::end(kCodes))
                        continue;
                    run.line.KensaDt =
                        FullWidthSigns(BeginItem(run, ItemDef{row->code, row->name, row->unit}, Trim(f[j + 1])));
                    run.WriteItem();
                }
            });
        }
        untaken.Keep("行");
        run.RawSaveFile(*data, number, "csv", ParseRun::RawNumber::InStampToo);
        cycle.RemoveWith(*data);
        cycle.HandOverAndRemove(control, EmptyFile::HandOver);
    }
    if (run.Report().resultLines > 0)
        run.ClosingLine();
}

namespace {

constexpr const char* kSleepItemLabels[] = {
    "ESSスコア", "身長", "体重", "BMI", "血圧", "無呼吸低呼吸数", "無呼吸低呼吸指数(AHI)", "無呼吸数", "無呼吸指数(AI)",
    "低呼吸数", "低呼吸指数(HI)", "最小無呼吸低呼吸時間", "平均無呼吸低呼吸時間", "最大無呼吸低呼吸時間",
    "無呼吸低呼吸計測閾値", "無呼吸低呼吸レベル閾値", "無呼吸レベル閾値", "低呼吸レベル閾値", "閉塞型無呼吸低呼吸数",
    "中枢型無呼吸低呼吸数", "混合型無呼吸低呼吸数", "閉塞型無呼吸低呼吸指数", "中枢型無呼吸低呼吸指数",
    "混合型無呼吸低呼吸指数", "無呼吸低呼吸総時間", "無呼吸総時間", "低呼吸総時間", "OSA閾値", "CSA閾値", "MSA閾値",
    "SpO2降下数", "SpO2降下指数", "最小SpO2降下時間", "平均SpO2降下時間", "最大SpO2降下時間", "最小脈拍数",
    "平均脈拍数", "最大脈拍数", "最小SpO2", "平均SpO2", "最大SpO2", "SpO2降下計測閾値", "SpO2分布[  0～ 49%]",
    "SpO2分布[ 50～ 54%]", "SpO2分布[ 55～ 59%]", "SpO2分布[ 60～ 64%]", "SpO2分布[ 65～ 69%]", "SpO2分布[ 70～ 74%]",
    "SpO2分布[ 75～ 79%]", "SpO2分布[ 80～ 84%]", "SpO2分布[ 85～ 89%]", "SpO2分布[ 90～ 94%]", "SpO2分布[ 95～100%]",
    "SpO2降下総時間", "SpO2降下指数2%", "SpO2降下指数3%", "SpO2降下指数4%", "体動数", "体動指数", "体動数(仰臥位)",
    "体動数(伏臥位)", "体動数(右側臥位)", "体動数(左側臥位)", "体動数(立位)", "最小体動持続時間", "平均体動持続時間",
    "最大体動持続時間", "最小体動密度", "平均体動密度", "最大体動密度"};

// A part of a date or time without the blanks around it: the recorder may part its date and time
// with a space, a tab or a full-width space.
std::string WithoutBlanks(std::string_view s)
{
    constexpr std::string_view kWide = "\xE3\x80\x80"; // U+3000
    for (bool cut = true; cut;) {
        cut = false;
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1), cut = true;
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1), cut = true;
        if (s.substr(0, kWide.size()) == kWide)
            s.remove_prefix(kWide.size()), cut = true;
        if (s.size() >= kWide.size() && s.substr(s.size() - kWide.size()) == kWide)
            s.remove_suffix(kWide.size()), cut = true;
    }
    return std::string(s);
}

// Parts of a date or time text cut at the kanji `marks` ("2024年05月01日" -> 2024, 05, 01), each padded
// to its width; empty when fewer parts than widths come out or one of them is no number of at most
// its width in digits.
std::string KanjiParts(const std::string& text, std::initializer_list<const char*> marks,
                       std::initializer_list<std::size_t> widths)
{
    std::string t = WithoutBlanks(text);
    for (const char* k : marks)
        t = ReplaceAll(t, k, ",");
    const std::vector<std::string> parts = Split(t, ',');
    if (parts.size() < widths.size())
        return {};
    std::string out;
    std::size_t i = 0;
    for (std::size_t w : widths) {
        const std::string part = WithoutBlanks(parts[i++]);
        if (part.empty() || part.size() > w || part.find_first_not_of("0123456789") != std::string::npos)
            return {};
        out += capture::ZeroPad(part, w);
    }
    return out;
}

// The recording start "YYYY年MM月DD日 hh時mm分ss秒": the date from its first 14 bytes as the
// instrument's code page counts them, the time from what follows the date's "日" (its last 12
// bytes, where it has no "日"), so that a month, day or hour of one digit neither pulls the day
// into the time nor loses the seconds. False when it gives no date and time.
bool RecordStart(ParseRun& run, const std::string& value)
{
    const std::string bytes = ToCp932(value);
    const std::string ymd = KanjiParts(FromCp932(bytes.substr(0, 14)), {"年", "月", "日", "時", "分", "秒"}, {4, 2, 2});
    const std::size_t day = value.rfind("日");
    const std::string time = day != std::string::npos ? value.substr(day + std::string("日").size())
                                                      : FromCp932(bytes.size() > 12 ? bytes.substr(bytes.size() - 12) : bytes);
    const std::string hms = KanjiParts(time, {"時", "分", "秒"}, {2, 2, 2});
    if (ymd.empty() || hms.empty())
        return false;
    run.line.KensaYmd = ymd;
    run.line.KensaHm = hms;
    return true;
}

// The images of a recording: JPEG files named by its base alone or its base and "_", letter case
// not counted, in name order.
std::vector<fs::path> RecordingImages(const fs::path& folder, const std::string& base)
{
    std::vector<fs::path> images;
    const std::string lower = LowerAscii(base);
    std::error_code ec;
    for (const fs::directory_entry& e : WalkFolder(folder, ec)) {
        if (WalkEntryOf(e) != WalkEntry::File || LowerAscii(e.path().extension().string()) != ".jpg")
            continue;
        const std::string stem = LowerAscii(e.path().stem().string());
        if (stem == lower || stem.rfind(lower + "_", 0) == 0)
            images.push_back(e.path());
    }
    return images;
}

} // namespace

void SleepApneaEdit(ParseRun& run)
{
    static const std::string kEnd = "無呼吸低呼吸ｲﾍﾞﾝﾄ";
    // The item table is the one loaded at start: an edited file takes effect at the next start.
    const capture::SettingsTable& table = run.Ctx().Tables().data2770;
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const fs::path& file : cycle.Ready()) {
        const std::vector<fs::path> images = RecordingImages(file.parent_path(), file.stem().string());
        if (!std::all_of(images.begin(), images.end(), [&](const fs::path& p) { return cycle.CompanionReady(p); }))
            continue; // an image still being written: the recording waits for the next tick
        run.RawSaveFile(file, ++number, "csv");
        std::string why;
        const auto lines = FileLines(cycle.OnDisk(file), TextCode::Cp932, &why);
        if (!lines) {
            cycle.Quarantine(file, why);
            continue;
        }
        run.OpenResultFile();
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.line.Kaisya = "HVE";
        bool marked = false;
        // The recording is one examination: a line it cannot be read without refuses it whole.
        std::string fault;
        for (const std::string& line : *lines) {
            if (line.empty())
                continue;
            const std::vector<std::string> f = Split(line, ',');
            const std::string label = Trim(f[0]);
            const bool hasValue = f.size() > 1;
            if (label == kEnd)
                break;
            if (label == "記録開始日時") {
                if (!hasValue || !RecordStart(run, f[1])) {
                    fault = "記録開始日時に日付と時刻がありません: " + line;
                    break;
                }
            } else if (label == "ID") {
                if (!hasValue) {
                    fault = "IDに値がありません";
                    break;
                }
                run.SetPatientId(f[1]);
            } else if (std::find(std::begin(kSleepItemLabels), std::end(kSleepItemLabels), label) !=
                       std::end(kSleepItemLabels)) {
                marked = true;
            }
            if (!marked)
                continue;
            // The first row of the site's table with this label decides whether and how it is written.
            const int row = table.FindRow(2, label);
            if (row == 0 || table.Cell(row, 4) != "1")
                continue;
            marked = false;
            if (!hasValue) {
                fault = label + "に値がありません";
                break;
            }
            std::string value = RemoveAll(Trim(f[1]), "-");
            if (const std::string unit = table.Cell(row, 3); !unit.empty())
                value = RemoveAll(value, unit);
            if (value.empty())
                continue;
            BeginItem(run, ItemDef{table.Cell(row, 1).c_str(), label.c_str(), table.Cell(row, 3).c_str()}, {});
            run.line.KensaDt = FullWidthSigns(value);
            run.WriteItem();
        }
        if (!fault.empty()) {
            // Nothing of it goes over; it goes aside with the reason, and its images with it.
            run.DiscardFiles();
            cycle.Quarantine(file, fault);
            for (const fs::path& image : images)
                cycle.Quarantine(image, fault);
            continue;
        }
        // Each image is copied beside the results before the line naming it goes over.
        std::vector<fs::path> copied;
        if (!images.empty()) {
            run.OpenResultFile();
            for (std::size_t k = 1; k <= images.size(); ++k) {
                const fs::path& image = images[k - 1];
                run.RawSaveFile(image, number, "jpg");
                std::string middle;
                const capture::NameResult target =
                    capture::ResultAttachName3(run.Ctx(), run.Ctx().jyusinDataPath2, "1", middle);
                if (!CopyAttachment(run, image, target.path, target.error))
                    continue;
                copied.push_back(image);
                char code[24], name[32];
                std::snprintf(code, sizeof code, "2775%03zu", k * 10 % 1000);
                std::snprintf(name, sizeof name, "File%02zu", k);
                BeginItem(run, ItemDef{code, name, ""}, {});
                run.line.KensaKikiCd = "2775";
                run.line.KensaDt = target.path.filename().string();
                run.WriteItem();
            }
            run.line.KensaKikiCd = run.Code();
        }
        for (const fs::path& image : copied)
            cycle.RemoveWith(image);
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::vitals
