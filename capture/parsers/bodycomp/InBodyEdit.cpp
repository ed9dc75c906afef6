// The InBody body-composition analyser (3160): UTF-8 CSV files in the link folder whose columns are
// named by the file's header line; one result file per data line, all of a file handed over before
// the file is removed.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bodycomp/BodyCompParsers.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Dates.h"

#include <cstdio>
#include <map>

namespace qz::parsers::bodycomp {

namespace {

struct InBodyItem {
    std::string key, name, code;
};

// The 154 header keys the analyser names, in table order; row 1 has the item number 000, row 2 001
// and every later row k the number 3 x (k - 2).
std::vector<InBodyItem> BuildInBodyItems()
{
    struct Segment {
        const char* word;
        const char* letters;
        const char* name;
    };
    static constexpr Segment kSegments[] = {{"RightArm", "RA", "右腕"},
                                            {"LeftArm", "LA", "左腕"},
                                            {"Trunk", "TR", "体幹"},
                                            {"RightLeg", "RL", "右脚"},
                                            {"LeftLeg", "LL", "左脚"}};
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Height", "身長"},
        {"Weight", "体重"},
        {"TBW(TotalBodyWater)", "体水分量"},
        {"ICW(IntracellularWater)", "細胞内水分量"},
        {"ECW(ExtracellularWater)", "細胞外水分量"},
        {"Protein", "タンパク質量"},
        {"Minerals", "ミネラル量"},
        {"BFM(BodyFatMass)", "体脂肪量"},
        {"SLM(SoftLeanMass)", "筋肉量"},
        {"FFM(FatFreeMass)", "除脂肪量"},
        {"SMM(SkeletalMuscleMass)", "骨格筋量"},
        {"BMI(BodyMassIndex)", "BMI"},
        {"PBF(PercentBodyFat)", "体脂肪率"},
    };
    auto perSegment = [&](const std::string& prefix, const std::string& suffix, bool letters = false,
                          const std::string& keyTail = {}, const std::string& namePrefix = {}) {
        for (const Segment& s : kSegments)
            rows.emplace_back(prefix + (letters ? s.letters : s.word) + keyTail, namePrefix + s.name + suffix);
    };
    for (const Segment& s : kSegments) {
        rows.emplace_back(std::string("LBMof") + s.word, std::string(s.name) + "の筋肉量");
        rows.emplace_back(std::string("LBM%of") + s.word, std::string(s.name) + "の発達率");
    }
    perSegment("TBWof", "の体水分量");
    perSegment("ICWof", "の細胞内水分量");
    perSegment("ECWof", "の細胞外水分量");
    rows.emplace_back("ECW/TBW", "細胞外水分比");
    perSegment("ECW/TBWof", "の細胞外水分比");
    // The analyser's own names, "のの" included.
    for (auto [key, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"BFMofRightArm", "右腕の体脂肪量"},     {"BFM%ofRightArm", "右腕の体脂肪量％"},
             {"BFMofLeftArm", "左腕の体脂肪量"},      {"BFM%ofLeftArm", "左腕のの体脂肪量％"},
             {"BFMofTrunk", "体幹の体脂肪量"},        {"BFM%ofTrunk", "体幹のの体脂肪量％"},
             {"BFMofRightLeg", "右脚の体脂肪量"},     {"BFM%ofRightLeg", "右脚のの体脂肪量％"},
             {"BFMofLeftLeg", "左脚の体脂肪量"},      {"BFM%ofLeftLeg", "左脚のの体脂肪量％"},
             {"InBodyScore", "InBody点数"},           {"TargetWeight", "適正体重"},
             {"WeightControl", "体重調節"},           {"BFMControl", "脂肪調節"},
             {"FFMControl", "筋肉調節"},              {"BMR(BasalMetabolicRate)", "基礎代謝量"},
             {"WHR(Waist-HipRatio)", "ウエストヒップ比"}, {"ObesityDegree", "肥満度"},
             {"BCM(BodyCellMass)", "体細胞量"},       {"BMC(BoneMineralContent)", "骨ミネラル量"},
             {"TBW/FFM", "水和率"}})
        rows.emplace_back(key, name);
    for (const char* f : {"1", "5", "50", "250", "500", "1000"})
        perSegment(std::string(f) + "kHz-", "インピーダンス", true, "Impedance", std::string(f) + "kHz-");
    for (const char* f : {"5", "50", "250"})
        perSegment(std::string(f) + "kHz-", "リアクタンス", true, "Reactance", std::string(f) + "kHz-");
    perSegment("50kHz-", "位相角", true, "PhaseAngle", "50kHz-");
    for (auto [key, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"50kHz-WholeBodyPhaseAngle", "50kHz-全身位相角"},
             {"MeasuredCircumferenceofNeck", "首の周囲長"},
             {"MeasuredCircumferenceofChest", "胸部の周囲長"},
             {"MeasuredCircumferenceofAbdomen", "腹部の周囲長"},
             {"MeasuredCircumferenceofHip", "臀部の周囲長"},
             {"MeasuredCircumferenceofRightArm", "右腕の周囲長"},
             {"MeasuredCircumferenceofLeftArm", "左腕の周囲長"},
             {"MeasuredCircumferenceofRightThigh", "右太ももの周囲長"},
             {"MeasuredCircumferenceofLeftThigh", "左太ももの周囲長"},
             {"GrowthScore", "成長点数"},
             {"Systolic", "収縮期血圧"},
             {"Diastolic", "拡張期血圧"},
             {"Pulse", "脈拍"},
             {"MeanArteryPressure", "平均動脈圧"},
             {"PulsePressure", "脈圧"},
             {"RatePressureProduct", "心筋仕事量"},
             {"SMI", "骨格筋指数(四肢筋肉量÷身長二乗)"},
             {"ClothesWeight(PT)", "着衣量"}})
        rows.emplace_back(key, name);
    perSegment("5kHz-", "位相角", true, "PhaseAngle", "5kHz-");
    perSegment("250kHz-", "位相角", true, "PhaseAngle", "250kHz-");
    for (const char* key : {"ElectrodeType", "Posture", "AccessLocation", "DialysisPhase", "LocationofParalysis",
                            "InBodyType", "LocalID", "SMI(SkeletalMuscleIndex)", "MedicalHistory", "Group", "PT"})
        rows.emplace_back(key, key);

    std::vector<InBodyItem> items;
    for (std::size_t k = 1; k <= rows.size(); ++k) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", k == 1 ? 0 : k == 2 ? 1 : static_cast<int>(3 * (k - 2)));
        items.push_back({rows[k - 1].first, rows[k - 1].second, number});
    }
    return items;
}

// A header cell as its key: the text after its first ".", round brackets made half-width, every
// blank (half- and full-width) and double quote removed.
std::string HeaderKey(const std::string& cell)
{
    const std::size_t dot = cell.find('.');
    std::string key = dot == std::string::npos ? cell : cell.substr(dot + 1);
    key = ReplaceAll(ReplaceAll(key, "（", "("), "）", ")");
    for (const char* drop : {" ", "　", "\""})
        key = RemoveAll(key, drop);
    return Trim(key);
}

} // namespace

void InBodyEdit(ParseRun& run)
{
    static const std::vector<InBodyItem> items = BuildInBodyItems();
    static const std::map<std::string, const InBodyItem*> byKey = [] {
        std::map<std::string, const InBodyItem*> m;
        for (const InBodyItem& item : items)
            m.emplace(item.key, &item);
        return m;
    }();
    const std::string& inData = run.Ctx().settings.inData;
    std::error_code ec;
    if (inData.empty() || !std::filesystem::is_directory(inData, ec)) {
        // Said at every tick while the folder is missing or not set; the polling goes on.
        run.LogLine("連携フォルダなし -- " + inData + " ");
        return;
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++number, "csv");
        std::string why;
        const auto lines = FileLines(cycle.OnDisk(file), TextCode::Utf8, &why);
        if (!lines) {
            cycle.Quarantine(file, why);
            continue;
        }
        // Each file is read by its own header: no column name of another file applies to it.
        std::vector<std::string> header;
        std::size_t idColumn = 0, dateColumn = 0;
        bool headerless = false, dated = false;
        // A data line that gave no value (one cut short, a line of another file) is kept raw and
        // said, not gone with its input without a word.
        UntakenRecords untaken(run);
        for (std::size_t n = 0; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            if (line.empty())
                continue;
            const std::vector<std::string> cells = Split(RemoveAll(line, "\""), ',');
            if (n == 0) {
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    header.push_back(HeaderKey(cells[i]));
                    if (header.back() == "ID")
                        idColumn = i;
                    else if (header.back() == "TestDate/Time")
                        dateColumn = i, dated = true;
                }
                continue;
            }
            if (dated && !header.empty()) {
                // A line whose time of measurement is no date is no measurement (a trailer, a line of
                // another file): refused alone, kept raw with an error file, never filed under what
                // its columns happen to hold.
                const std::string when = dateColumn < cells.size() ? Trim(cells[dateColumn]) : std::string();
                if (!IsDigits(when) || (!IsYmdDate(Left(when, 8)) && Left(when, 8) != "00000000")) {
                    run.Malformed(line, std::to_string(n + 1) + "行目: 測定日時が読めません");
                    continue;
                }
            }
            if (header.empty()) {
                headerless = true;
                break;
            }
            untaken.Read(n + 1, line, [&] {
                run.OpenResultFile();
                run.Defaults();
                run.line.Kaisya = "HVE";
                const Columns date(dateColumn < cells.size() ? cells[dateColumn] : std::string());
                run.line.KensaYmd = date.Mid(1, 8);
                run.line.KensaHm = date.Len() >= 6 ? date.From(date.Len() - 5) : date.Text();
                run.SetPatientId(idColumn < cells.size() ? cells[idColumn] : std::string());
                for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) {
                    if (header[i] == "ID" || header[i] == "TestDate/Time")
                        continue;
                    const auto row = byKey.find(header[i]);
                    if (row == byKey.end())
                        continue;
                    std::string value = Trim(cells[i]);
                    if (IsNumber(value))
                        value = FormatKeepDecimals(value);
                    if (value.empty() || value == "None" || value == "-")
                        continue;
                    const std::string code = run.Code() + row->second->code;
                    BeginItem(run, ItemDef{code.c_str(), row->second->name.c_str(), ""}, {});
                    run.line.KensaDt = FullWidthSigns(value);
                    run.WriteItem();
                }
            });
        }
        if (headerless) {
            cycle.Quarantine(file, "見出し行がありません");
            continue;
        }
        untaken.Keep("行");
        cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::bodycomp
