// Abaxis VetScan and VetScan VS2 (0880, 1400): one long record in one of two layouts, a header and
// fixed-width item blocks that carry their own reference range.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "base/foundation/NumberText.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace qz::parsers::chemistry {

namespace {

struct Layout {
    std::size_t first, width, value, valueWidth, range, unit;
    std::size_t items; // table rows the layout knows
};
const Layout kLayout1{255, 28, 4, 5, 11, 21, 14};
const Layout kLayout2{242, 30, 5, 6, 13, 25, 15};

const char* const kItems[] = {"ALB", "ALP", "ALT", "AMY", "TBIL", "BUN",  "CA++", "PHOS",
                              "CRE", "GLU", "NA+", "K+",  "TP",   "GLOB", "CA"};

std::optional<float> Single(const std::string& text)
{
    const std::string t = Trim(text);
    if (!IsNumber(t))
        return std::nullopt;
    return qz::CStrtof(t.c_str(), nullptr);
}

// The shortest text of a single-precision number, written out in digits: a limit of a million is
// "1000000", never "1e+06".
std::string Shortest(float v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// "2.5-4.0" -> 2.5 and 4.0: the first two parts between dashes, anything after a second dash
// ("70-110-x") not read. A lower limit may itself be negative ("-1.0-2.0"). False when the range
// has no dash or a limit is no number.
bool SplitRange(const std::string& range, float& low, float& high)
{
    const std::size_t dash = range.find('-', 1);
    if (dash == std::string::npos)
        return false;
    const std::size_t end = range.find('-', dash + 1);
    const auto lo = Single(range.substr(0, dash));
    const auto hi = Single(range.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1));
    if (!lo || !hi)
        return false;
    low = *lo;
    high = *hi;
    return true;
}

} // namespace

void VetScanEdit(ParseRun& run)
{
    const std::string& record = run.Record(1);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = "00000000";
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    Columns c(record);
    const Layout* layout = c.Mid(12, 7) == "VETSCAN" ? &kLayout1 : c.Mid(11, 7) == "VetScan" ? &kLayout2 : nullptr;
    if (!layout) {
        run.WriteErrorLine("検査機器が違います。" + c.Mid(11, 10));
        run.HandOver();
        return;
    }
    if (layout == &kLayout1) {
        run.SetPatientId(c.Mid(97, 6));
        run.line.KensaYmd = "20" + c.Mid(37, 2) + RemoveAll(c.Mid(31, 5), "/");
        const std::string hour = Trim(c.Mid(49, 2));
        if (!IsNumber(hour)) {
            run.Malformed(record, "時刻が数値ではありません: " + hour);
            run.HandOver();
            return;
        }
        run.line.KensaHm = Hour24(c.Mid(49, 2), c.Mid(55, 2)) + c.Mid(52, 2) + "00";
    } else {
        run.SetPatientId(c.Mid(133, 19));
        std::string day = Trim(c.Mid(62, 2));
        if (day.size() == 1)
            day = "0" + day;
        const std::string month = capture::MonthToNumber(Mid(Upper(c.Mid(65, 3)), 1, 1) +
                                                         AsciiLower(c.Mid(66, 2)));
        run.line.KensaYmd = c.Mid(69, 4) + (Trim(month).empty() ? std::string() : month + day);
    }
    // The lines are written once the whole record was read: a range that cannot be read refuses
    // the record, none of its lines written.
    std::vector<CurrentLine> lines;
    for (std::size_t b = layout->first; c.Len() >= b + layout->width; b += layout->width) {
        const std::string block = Trim(c.Mid(b, layout->width));
        // The rows are tried in order; after a row that does not match, a blank block or one that
        // holds a quality or serum-index mark ends the record.
        const bool endMark = block.empty() || block.find("QC") != std::string::npos ||
                             block.find("HEM") != std::string::npos || block.find("LIP") != std::string::npos ||
                             block.find("ICT") != std::string::npos;
        std::size_t row = 0;
        bool end = false;
        for (; row < layout->items; ++row) {
            if (block.find(kItems[row]) != std::string::npos)
                break;
            if (endMark) {
                end = true;
                break;
            }
        }
        if (end)
            break;
        if (row < layout->items) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%03zu", (row + 1) * 10);
            run.line.KensaName = kItems[row];
            run.line.KensaCd = run.Code() + digits;
        } else {
            run.line.KensaName = run.line.KensaCd = block;
        }
        std::string value = FormatKeepDecimals(Trim(c.Mid(b + layout->value, layout->valueWidth)));
        run.line.Tani = Trim(c.Mid(b + layout->unit, 5));
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        const std::string range = Trim(c.Mid(b + layout->range, 10));
        float low = 0, high = 0;
        if (!range.empty() && !SplitRange(range, low, high)) {
            run.Malformed(record, "基準値範囲を読めません: " + range);
            run.HandOver();
            return;
        }
        if (!range.empty()) {
            run.line.KijyunFrom = Shortest(low);
            run.line.KijyunTo = Shortest(high);
            if (const auto v = Single(value)) {
                if (low > *v)
                    run.line.IjyoFlg = "L";
                else if (high < *v)
                    run.line.IjyoFlg = "H";
            }
        }
        run.line.KensaDt = FullWidthSigns(value);
        lines.push_back(run.line);
    }
    for (const CurrentLine& line : lines) {
        run.line = line;
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
