// SP-370 spirometers (1150): a control block lists the examination's blocks; a keyword block,
// comment blocks, measurement tables and binary VC and FVC curves (before and after medication)
// follow it.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroItems.h"
#include "capture/parsers/spirometer/SpiroReport.h"

#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

constexpr CodeText kCopd[] = {{0, "判定なし"}, {1, "軽度"}, {2, "中等度"}, {3, "高度"}, {4, "きわめて高度"}};
constexpr CodeText kJinpai[] = {{0, "F(-)"}, {1, "F(+)"}, {2, "F(++)"}};
constexpr CodeTable kCopdTable{kCopd, "未判定(判定不能)", ""};
constexpr CodeTable kJinpaiTable{kJinpai, "未判定(判定不能)", ""};

using KV = KeywordValue;
// Where one keyword ends with another the longer one stands first.
constexpr KeywordRow kKeywords[] = {
    {"MACHINE", KV::Head10},
    {"IDNO.", KV::Numeric},
    {"DATE", KV::Numeric},
    {"TIME", KV::Numeric},
    {"GENDER", KV::Code, &kGenderCodes},
    {"LAGE", KV::Numeric},
    {"AGE", KV::Numeric},
    {"HEIGHT", KV::Numeric},
    {"WEIGHT", KV::Numeric},
    {"BSA", KV::Numeric},
    {"TEMP.", KV::Numeric},
    {"B.P.", KV::Numeric},
    {"SMOKING", KV::Code, &kSmokingCodes},
    {"SMK_CNT", KV::Numeric},
    {"PSMK_YEAR", KV::Numeric},
    {"SMK_YEAR", KV::Numeric},
    {"PSMOKE", KV::Code, &kPSmokeCodes},
    {"BI", KV::Numeric},
    {"KANKI", KV::Code, &kKankiCodes},
    {"COPD", KV::Code, &kCopdTable},
    {"JINPAI", KV::Code, &kJinpaiTable},
    {"F_%VC", KV::Strip, nullptr, false, "F_FEV1%G"},
    {"F_FEV1%G", KV::Strip, nullptr, false, "F_%FEV1"},
    {"F_%FEV1", KV::Numeric},
};

struct CurveBlock {
    std::string_view number;
    bool fvc;
    std::string_view start, end;
};
constexpr CurveBlock kCurves[] = {
    {"0301", false, "QZB-VC-START", "QZB-VC-END"},
    {"0302", true, "QZB-FVC-START", "QZB-FVC-END"},
    {"0401", false, "QZB-VC-START(投薬後)", "QZB-VC-END(投薬後)"},
    {"0402", true, "QZB-FVC-START(投薬後)", "QZB-FVC-END(投薬後)"},
};

struct Reception {
    ParseRun& run;
    fs::path folder;
    std::string stamp;
    SideFile& side;
    int code;
    // Of block 0101, for the lung age.
    std::string sex, height;
};

fs::path Block(const Reception& r, std::string_view number, std::string_view extension)
{
    return r.folder / ("c1150_" + std::string(number) + "." + std::string(extension));
}

void Skip(Reception& r, std::string_view number, const std::string& what)
{
    SkipWithLog(r.run, "c1150_" + std::string(number) + " " + what, Block(r, number, "txt"), r.stamp,
                std::string(number), "txt");
}

// "0101": the keyword records; date, time and patient ID of the result lines.
void KeywordBlock(Reception& r, const std::string& line)
{
    ParseRun& run = r.run;
    const std::vector<std::string> fields = TabCommaFields(line);
    std::string model, model0, id, id0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const KeywordRow* row = KeywordOf(kKeywords, fields[k]);
        if (!row)
            continue;
        const std::string keyword(row->keyword);
        if (k + 2 >= fields.size()) {
            Skip(r, "0101", keyword + " 値なし");
            continue;
        }
        const std::string text = KeywordText(*row, fields[k + 2]);
        const std::string unit = Trim(fields[k + 1]);
        if (keyword == "MACHINE") {
            model0 = keyword;
            model = text;
        } else if (keyword == "IDNO.") {
            id0 = keyword;
            id = text;
            run.SetPatientId(text);
        } else if (keyword == "DATE") {
            run.line.KensaYmd = RemoveAll(text, "-");
            r.side.Fields({model0, model, ""});
            r.side.Fields({id0, id, ""});
            r.side.Fields({keyword, text, unit});
        } else if (keyword == "LAGE") {
        } else {
            if (keyword == "TIME")
                run.line.KensaHm = RemoveAll(text, ":");
            else if (keyword == "GENDER")
                r.sex = text == "男性" ? "1" : text == "女性" ? "2" : "";
            else if (keyword == "HEIGHT")
                r.height = text;
            r.side.Fields({keyword, text, unit});
        }
    }
}

// "0201" to "0203": groups of seven values, one report line each, and their result lines.
void MeasurementBlock(Reception& r, std::string_view number, const std::string& line)
{
    const std::vector<std::string> fields = TabCommaFields(line);
    TableItems items(r.run, r.sex, r.height);
    for (std::size_t k = 0; k + 1 < fields.size(); k += 7) {
        if (k + 7 >= fields.size()) {
            Skip(r, number, "測定値不足");
            break;
        }
        ItemGroup g;
        g.name = k == 0 ? FirstGroupName(fields[0], {"FVC", "VC", "MVV"}) : Trim(capture::UnitPart(fields[k]));
        g.value[1] = Trim(fields[k + 1]);
        for (int i = 2; i <= 7; ++i)
            g.value[i] = capture::NumericPart(fields[k + i]);
        if (g.name == "F(%VC)" || g.name == "F(FEV1%G)" || g.name == "F(V25/H)") {
            g.value[3] = CodeTextOf(kMarkCodes, g.value[3]);
            g.value[5] = CodeTextOf(kMarkCodes, g.value[5]);
        }
        const auto& v = g.value;
        r.side.Fields({g.name, v[3], v[2], v[4], v[1], v[5], v[6], v[7]});
        items.Group(g);
    }
    if (!items.lungAge.empty())
        r.side.Fields({"肺年齢", items.lungAge, ""});
    if (!items.lungAgeAfter.empty())
        r.side.Fields({"肺年齢(投薬後)", items.lungAgeAfter, ""});
}

void Curve(Reception& r, const CurveBlock& c)
{
    const fs::path file = Block(r, c.number, "dat");
    const std::optional<ListCurve> curve = LoadListCurve(r.run, file, "c1150_" + std::string(c.number), r.stamp,
                                                         c.number);
    if (!curve)
        return;
    if (curve->block.Present())
        capture::DataSaveFileDat(r.run.Ctx(), file, r.code, r.stamp, std::atoi(std::string(c.number).c_str()));
    r.side.Curve(c.start, c.fvc ? FvcListPoints(*curve) : VcListPoints(*curve), c.end);
}

void DataBlock(Reception& r, const std::string& number)
{
    for (const CurveBlock& c : kCurves)
        if (c.number == number) {
            Curve(r, c);
            return;
        }
    const std::string_view comment = CommentLabel(number);
    const bool keyword = number == "0101";
    const bool table = number == "0201" || number == "0202" || number == "0203";
    if (!keyword && comment.empty() && !table)
        return;
    const fs::path file = Block(r, number, "txt");
    const std::optional<std::string> line = LastLine(file);
    if (!line)
        return;
    capture::DataSaveFile(r.run.Ctx(), file, r.code, r.stamp, number, "txt");
    if (keyword) {
        KeywordBlock(r, *line);
    } else if (!comment.empty()) {
        const std::optional<std::string> text = CommentText(*line);
        if (text)
            r.side.Fields({comment, *text});
        else
            Skip(r, number, "コメント不足");
    } else {
        MeasurementBlock(r, number, *line);
    }
}

} // namespace

void SP370Edit(ParseRun& run)
{
    const fs::path folder = BlockFolder(run, "c1150");
    const fs::path control = folder / "c1150_0000.txt";
    const std::optional<std::string> controlLine = LastLine(control);
    run.Defaults();
    if (!controlLine) {
        run.LogLine("ERROR:制御ファイルデータなし(c1150_0000.txt)");
        return;
    }
    const std::string stamp = run.Ctx().Now().Stamp() + "0000";
    const int code = std::atoi(run.Code().c_str());
    capture::DataSaveFile(run.Ctx(), control, code, stamp, "0000", "txt");
    if (Trim(Mid(*controlLine, 28, 4)).empty()) {
        run.KeepRaw(*controlLine);
        run.LogLine("受信データ異常！！通信条件をお確かめ下さい。");
        return;
    }
    BeginExamination(run);
    SideFile side(run);
    run.line.GazouFile = side.PathText();
    Reception r{run, folder, stamp, side, code, {}, {}};
    for (const std::string& number : BlockListNumbers(*controlLine))
        DataBlock(r, number);
    side.Write();
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::spirometer
