// The coagulation analysers of code 1650 (bidirectional program): one fixed-column result text
// with nine-character result blocks from column 54.
#include "capture2/parsers/Capture2Parsers.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

#include <cstdio>

namespace qz::capture2 {
namespace {

using qz::parsers::Columns;
using qz::parsers::ParseRun;

// What one three-character test number of the frame becomes in the result line; `scale` tells
// Scaled how many of the sent digits are decimals.
struct CoagItem {
    const char* test;
    const char* code;
    const char* name;
    const char* unit;
    int scale;  // the value is sent in units of 10^-scale
};

// Scales here are 1 or 2 only, and Scaled's fallback division depends on that. Test numbers are
// unique, so the order of the rows does not matter.
constexpr CoagItem kItems[] = {
    {"041", "1650010", "PT", "sec", 1},         {"042", "1650020", "PT%", "%", 1},
    {"043", "1650030", "PT比", "", 2},          {"044", "1650040", "PT-INR", "", 2},
    {"051", "1650050", "APTT", "sec", 1},       {"062", "1650060", "Fbg", "mg/dL", 1},
    {"082", "1650070", "TTO", "%", 1},          {"092", "1650080", "HpT", "%", 1},
    {"122", "1650090", "因子定量Ⅱ", "%", 1},   {"152", "1650100", "因子定量Ⅴ", "%", 1},
    {"172", "1650110", "因子定量Ⅶ", "%", 1},   {"182", "1650120", "因子定量Ⅷ", "%", 1},
    {"192", "1650130", "因子定量Ⅸ", "%", 1},   {"202", "1650140", "因子定量Ⅹ", "%", 1},
    {"212", "1650150", "因子定量ⅩⅠ", "%", 1}, {"222", "1650160", "因子定量ⅩⅡ", "%", 1},
    {"302", "1650170", "AT3", "%", 1},          {"312", "1650180", "APL", "ug/mL", 1},
    {"322", "1650190", "Plg", "%", 1},          {"332", "1650200", "BCPC", "%", 1},
    {"602", "1650210", "SFDP", "ug/mL", 1},     {"612", "1650220", "DD", "ug/mL", 1},
    {"622", "1650230", "PFDP", "ug/mL", 1},
};

// Turns a block's one-character mark into an abnormal flag and a comment. An empty `flag` means
// that the mark only explains the value, without calling it high or low.
struct CoagFlag {
    const char* mark;
    const char* flag;
    const char* comment;
};
constexpr CoagFlag kFlags[] = {
    {"+", "H", "上下限管理値超"},
    {">", "H", "レポートリミット上限"},
    {"-", "L", "上下限管理値未満"},
    {"<", "L", "レポートリミット下限"},
    {"!", "", "希釈倍率変更測定による凝固時間"},
    {"*", "", "測定エラー時、または、平均データの乖離データ発生時"},
};

// A block is three columns of test number, five of value and one of mark. The last of the 23
// blocks starts at 54 + 9 * 22 = 252.
constexpr std::size_t kFirstBlock = 54, kBlockWidth = 9, kMaxBlocks = 23;

// A value sent in units of 10^-scale, written with `scale` decimals ("00123", 1 -> "12.3").
std::string Scaled(const std::string& value, int scale)
{
    const std::string t = qz::Trim(value);
    if (qz::parsers::IsDigits(t)) {
        std::string digits = t;
        // Padding leaves at least one digit before the point: "5" with scale 2 becomes "005" and
        // ends as "0.05".
        if (digits.size() < static_cast<std::size_t>(scale) + 1) digits.insert(0, scale + 1 - digits.size(), '0');
        std::string whole = digits.substr(0, digits.size() - scale);
        // Leading zeros go, but the last digit stays even when all are zero, so "000" becomes "0".
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
        return whole + "." + digits.substr(digits.size() - scale);
    }
    // Numeric text that is not plain digits, such as a signed value, is divided instead. Any scale
    // other than 2 divides by 10, so a new scale needs its own divisor here.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", scale, qz::Val(t) / (scale == 2 ? 100.0 : 10.0));
    return buf;
}

} // namespace

void CA510Edit(ParseRun& run)
{
    const std::string& text = run.Record(0);
    // The raw text is saved before any check, so a rejected frame is kept as well.
    run.RawSave(text, 1);
    run.OpenResultFile();
    const Columns c(text);
    const std::size_t length = c.Len();
    if (length == 0) {
        run.NoData();
        run.HandOver(qz::parsers::EmptyFile::Delete);
        return;
    }
    if (c.At(2) != "D") {
        run.WriteErrorLine("テキスト区分エラー1。 " + c.At(2));
        run.HandOver(qz::parsers::EmptyFile::Delete);
        return;
    }
    run.Defaults();
    // The frame sends a two-digit year and no seconds, so the century and "00" are added.
    run.line.KensaYmd = "20" + c.Mid(11, 6);
    run.line.KensaHm = c.Mid(17, 4) + "00";
    run.SetPatientId(qz::ReplaceAll(qz::Trim(c.Mid(27, 15)), "-", ""));
    for (std::size_t j = 0; j < kMaxBlocks; ++j) {
        const std::size_t p = kFirstBlock + kBlockWidth * j;
        // The allowance of 2 accepts a last block whose mark column is absent: the first block is
        // read from a length of 61, although it fills column 62.
        if (p + kBlockWidth > length + 2) break;
        const std::string test = c.Mid(p, 3);
        const CoagItem* item = nullptr;
        for (const CoagItem& i : kItems)
            if (test == i.test) item = &i;
        // An unlisted test is still written, with its number as both code and name and its value
        // unscaled.
        run.line.KensaCd = item ? item->code : test;
        run.line.KensaName = item ? item->name : test;
        run.line.Tani = item ? item->unit : "";
        std::string value = c.Mid(p + 3, 5);
        if (item && qz::IsNumeric(value)) value = Scaled(value, item->scale);
        const std::string mark = qz::Trim(c.At(p + 8));
        // The same line object serves every block, so the flag is cleared first. An unlisted mark
        // stays as the comment, with no flag.
        run.line.IjyoFlg.clear();
        run.line.Comment = mark;
        for (const CoagFlag& f : kFlags)
            if (mark == f.mark) run.line.IjyoFlg = f.flag, run.line.Comment = f.comment;
        run.line.KensaDt = qz::parsers::FullWidthSigns(
            qz::IsNumeric(value) ? qz::parsers::FormatKeepDecimals(value) : qz::Trim(value));
        run.WriteItem();
    }
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

} // namespace qz::capture2
