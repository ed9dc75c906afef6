#include "main/send/values/Conversion.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "base/foundation/TextCodec.h"
#include "main/send/values/VbText.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

// A product that single precision cannot hold is an overflow: the conversion stops there and the
// value keeps the text it had.
std::string SingleOr(float product, const std::string& kept)
{
    return std::isfinite(product) ? SingleText(product) : kept;
}

} // namespace

std::string BairituHenkan(int code, float v)
{
    std::string result = qz::Trim(SingleText(v));
    if (code < 1 || code > 10) return result;
    if (code <= 3) {
        static const char* special[4][3] = {{"1.0", "10.0", "100.0"},
                                            {"0.1", "1.0", "10.0"},
                                            {"0.01", "0.10", "1.0"},
                                            {"0.001", "0.01", "0.1"}};
        static const float specialValues[4] = {0.1f, 0.01f, 0.001f, 0.0001f};
        for (int i = 0; i < 4; ++i)
            if (v == specialValues[i]) return special[i][code - 1];
        int p = qz::DecimalPos(SingleText(v)) + 1;
        const float factor = code == 1 ? 10.0f : code == 2 ? 100.0f : 1000.0f;
        const float product = v * factor;
        if (!std::isfinite(product)) return result;
        std::string t = SingleText(product);
        // A product such as 0.3 x 10 that single precision leaves as "2.999999" is lifted back to
        // the digits the user sent, with as many decimals as the original value had room for.
        size_t point = t.find('.');
        if (point != std::string::npos && t.size() >= point + 4 && t.compare(t.size() - 3, 3, "999") == 0) {
            float single = static_cast<float>(qz::CStrtod(t.c_str(), nullptr));
            double lifted = static_cast<double>(single) + 0.0001;
            return qz::FormatNumber(DoubleText(lifted), qz::DecimalMask(4, p));
        }
        return t;
    }
    switch (code) {
    case 4: return SingleText(static_cast<float>(v / 10.0f));
    case 5: return SingleText(static_cast<float>(v / 100.0f));
    case 6: return SingleText(static_cast<float>(v / 1000.0f));
    case 7: return SingleText(v);
    case 8: return SingleOr(v * 26.0f, result);
    case 9: return DoubleText(qz::RoundOff(static_cast<double>(v) * 0.18, 2));
    case 10: return DoubleText(qz::RoundOff(static_cast<double>(v) * 2.9, 2));
    default: return result;
    }
}

void BairituApply(int code, std::string& value)
{
    const std::optional<double> v = ToNumber(value);
    // A number beyond single precision overflows on its way to the conversion: it stays as written.
    if (!v || !(std::fabs(*v) <= static_cast<double>(std::numeric_limits<float>::max()))) return;
    value = BairituHenkan(code, static_cast<float>(*v));
}

int HenkanFind(const Table& t, std::string_view code, int start)
{
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < t.size(); ++i)
        if (Cell(t[i], 0) == code) return static_cast<int>(i);
    return -1;
}

void HenkanApply(const TableRow& row, std::string& value)
{
    const std::string& from = Cell(row, 2);
    const std::string& to = Cell(row, 3);
    const std::string& method = Cell(row, 4);
    if (method == "0") {
        if (value == from) value = to;
    } else if (method == "1") {
        // An empty text to replace occurs in every value that is not empty: it is only trimmed.
        if (!value.empty() && value.find(from) != std::string::npos) value = qz::Trim(qz::ReplaceAll(value, from, to));
    }
}

void ApplyConversions(const Table& t, std::string_view code, std::string& value)
{
    // Each row of the code once, in table order. Going through the table once per start row, as
    // the writers once did, applied a row as often as the rows before it: a part-of-value row whose
    // new text holds its old text ("+" -> "++") then multiplied the value by where the row sat.
    for (int r = HenkanFind(t, code, 0); r >= 0; r = HenkanFind(t, code, r + 1))
        HenkanApply(t[static_cast<size_t>(r)], value);
}

int NDHenkanFind(const Table& t, std::string_view code, int start) { return HenkanFind(t, code, start); }

bool NDHenkanApply(const TableRow& row, std::string& value, std::string& outCode)
{
    const std::string& from = Cell(row, 2);
    const std::string& method = Cell(row, 4);
    if (method == "0") {
        if (value != from) return false;
        value = Cell(row, 3);
    } else if (method == "1") {
        if (value.empty() || value.find(from) == std::string::npos) return false;
        value = qz::Trim(qz::ReplaceAll(value, from, Cell(row, 3)));
    } else if (method != "2") {
        return false;
    }
    outCode = Cell(row, 5);
    return true;
}

bool NDConvert(const Table& t, std::string_view code, std::string& value, std::string& outCode)
{
    for (int r = NDHenkanFind(t, code, 0); r >= 0; r = NDHenkanFind(t, code, r + 1)) {
        const TableRow& row = t[static_cast<size_t>(r)];
        if (Cell(row, 6) == "1") return false;
        if (NDHenkanApply(row, value, outCode)) break;
    }
    return true;
}

std::string PadToBytes(std::string_view text, int width)
{
    std::string out(text);
    for (int w = static_cast<int>(qz::Cp932Width(text)); w < width; ++w) out += ' ';
    return out;
}

} // namespace qz::send
