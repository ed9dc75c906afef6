#include "capture/parsers/spirometer/SpiroReport.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/common/ResultRecord.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "capture/receive/SpirometerReceivers.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

SideFile::SideFile(ParseRun& run) : run_(run)
{
    capture::NameResult name = capture::ResultFileName2(run.Ctx(), run.Ctx().jyusinDataPath2);
    if (name.ok) {
        path_ = name.path;
    } else {
        run.Report().failed = true;
        run.Report().failure = name.error;
        capture::ReportFailure(run.Ctx(), "レポートファイル作成不可: " + name.error);
    }
}

void SideFile::Fields(std::initializer_list<std::string_view> fields)
{
    std::string line;
    bool first = true;
    for (std::string_view f : fields) {
        if (!first)
            line += ',';
        first = false;
        line += f;
    }
    lines_.push_back(std::move(line));
}

void SideFile::Curve(std::string_view start, const std::vector<CurvePoint>& points, std::string_view end)
{
    lines_.emplace_back(start);
    for (const CurvePoint& p : points)
        lines_.push_back(p.x + "," + p.y);
    lines_.emplace_back(end);
}

bool SideFile::Write()
{
    if (path_.empty())
        return false;
    std::string text;
    for (const std::string& l : lines_) {
        text += l;
        text += "\r\n";
    }
    std::string error;
    if (WriteFileAtomic(path_, ToCp932(text), &error))
        return true;
    run_.Report().failed = true;
    run_.Report().failure = error;
    capture::ReportFailure(run_.Ctx(), "レポートファイル書込不可: " + path_.string() + " " + error);
    return false;
}

std::string NumberText(double value, int digits)
{
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    std::string s = buf;
    if (s.find('e') != std::string::npos) {
        // Plain decimal form with the same significant digits.
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        const int decimals = std::max(0, digits - 1 - exponent);
        std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 40), value);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    }
    if (s == "-0")
        s = "0";
    return s;
}

namespace {
constexpr CodeText kGender[] = {{1, "男性"}, {2, "女性"}};
constexpr CodeText kRace[] = {{1, "白人"}, {2, "黒人"}, {3, "東洋人"}, {4, "その他"}};
constexpr CodeText kKanki[] = {{0, "正常"}, {1, "拘束"}, {2, "閉塞"}, {3, "混合"}};
} // namespace

const CodeTable kGenderCodes{kGender, "", ""};
const CodeTable kRaceCodes{kRace, "", ""};
const CodeTable kKankiCodes{kKanki, "未判定(判定不能)", ""};

std::string CodeTextOf(const CodeTable& table, std::string_view value)
{
    if (!IsNumber(value))
        return std::string(table.notNumber);
    const std::optional<int> code = RoundToEven(Val(value));
    if (code)
        for (const CodeText& c : table.codes)
            if (c.code == *code)
                return std::string(c.text);
    return std::string(table.otherNumber);
}

std::optional<std::string> RowLine(const FieldRow& row, const std::vector<std::string>& fields)
{
    const auto has = [&](int n) { return n >= 0 && static_cast<std::size_t>(n) < fields.size(); };
    const int n = row.field;
    const std::string label(row.label), unit(row.unit);
    switch (row.form) {
    case RowForm::Header:
        if (!has(n))
            return std::nullopt;
        return label + "," + (row.codes ? CodeTextOf(*row.codes, fields[n]) : fields[n]) + "," + unit;
    case RowForm::Triple:
        if (!has(n + 2))
            return std::nullopt;
        return label + "," + fields[n] + "," + fields[n + 1] + "," + fields[n + 2] + "," + unit;
    case RowForm::Value:
        if (!has(n))
            return std::nullopt;
        return label + "," + fields[n] + ",,," + unit;
    case RowForm::Code:
        if (!has(n))
            return std::nullopt;
        return label + "," + CodeTextOf(*row.codes, fields[n]) + ",,,";
    }
    return std::nullopt;
}

const FieldRow* FindRow(std::span<const FieldRow> table, int field)
{
    auto it = std::lower_bound(table.begin(), table.end(), field,
                               [](const FieldRow& r, int f) { return r.field < f; });
    return it != table.end() && it->field == field ? &*it : nullptr;
}

const KeywordRow* KeywordOf(std::span<const KeywordRow> table, std::string_view field)
{
    for (const KeywordRow& row : table)
        if (field.size() >= row.keyword.size() && field.substr(field.size() - row.keyword.size()) == row.keyword)
            return &row;
    return nullptr;
}

std::string KeywordText(const KeywordRow& row, std::string_view valueField)
{
    switch (row.value) {
    case KeywordValue::Head10: return Left(valueField, 10);
    case KeywordValue::Numeric: return capture::NumericPart(valueField);
    case KeywordValue::Code: return CodeTextOf(*row.codes, capture::NumericPart(valueField));
    }
    return {};
}

std::optional<std::string> LastLine(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return std::nullopt;
    const std::string text = FromCp932(bytes);
    // Line ends: CR LF, CR or LF; the text after the last line end is a last line of its own.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = FindLineEnd(text, pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> TrimmedFields(std::string_view line)
{
    std::vector<std::string> fields = Split(line, ',');
    for (std::string& f : fields)
        f = Trim(f);
    return fields;
}

fs::path BlockFolder(const ParseRun& run, std::string_view name)
{
    if (!run.Input().folder.empty())
        return run.Input().folder;
    return fs::path(run.Ctx().baseFolder) / std::string(name);
}

std::optional<WordBlock> CurveBlockFor(ParseRun& run, const fs::path& file, std::size_t maxBytes,
                                       std::string_view stamp, int number)
{
    WordBlock block = WordBlock::Load(file, maxBytes);
    switch (block.state()) {
    case WordBlock::State::Missing:
        run.WriteErrorLine("受信データ(波形)なし。", "," + file.string());
        return std::nullopt;
    case WordBlock::State::TooLarge:
        SkipWithLog(run, file.filename().string() + " サイズ超過", file, stamp, std::to_string(number), "dat");
        return std::nullopt;
    case WordBlock::State::Read: break;
    }
    capture::DataSaveFileDat(run.Ctx(), file, std::atoi(run.Code().c_str()), stamp, number);
    return block;
}

void SkipWithLog(ParseRun& run, const std::string& what, const fs::path& raw, std::string_view stamp,
                 std::string_view number, std::string_view extension)
{
    capture::CaptureContext keep = run.Ctx();
    keep.settings.log = "1";
    if (!raw.empty())
        capture::DataSaveFile(keep, raw, std::atoi(run.Code().c_str()), stamp, number, extension);
    run.LogLine("受信データ異常(" + what + ")のため読み飛ばし -- ");
}

} // namespace qz::parsers::spirometer

namespace qz::parsers::spirometer {

std::vector<std::string> BlockListNumbers(std::string_view controlLine)
{
    std::u32string chars = ToU32(controlLine);
    const bool firstBlank = Trim(Mid(controlLine, 28, 4)).empty();
    if (firstBlank && chars.size() > 27)
        chars.erase(27, 4);
    const receive::BlockList list = receive::HeaderBlockList(chars);
    const std::size_t limit = firstBlank ? 99 : 100;
    std::vector<std::string> numbers;
    for (std::size_t k = 0; k < list.entries.size() && k < limit; ++k) {
        std::string entry = Trim(list.entries[k]);
        if (IsNumber(entry))
            numbers.push_back(std::move(entry));
    }
    return numbers;
}

} // namespace qz::parsers::spirometer
