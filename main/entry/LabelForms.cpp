#include "main/entry/LabelForms.h"

#include "base/database/Kanjya.h"
#include "base/foundation/Text.h"

#include <algorithm>

namespace qz::entry {
namespace {

// "0".."n-1" as an entry number, else `otherwise`.
int Choice(const std::string& v, int n, int otherwise)
{
    if (v.size() == 1 && v[0] >= '0' && v[0] < '0' + n) return v[0] - '0';
    return otherwise;
}

bool CheckValue(const std::string& v, bool was)
{
    return qz::IsNumeric(v) ? qz::Val(v) != 0 : was;
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PositionCheck(const std::string& text, const char* axis)
{
    const std::string prefix = std::string("バーコード印字位置(") + axis + ")を";
    if (qz::Trim(text).empty()) return prefix + "指定して下さい。";
    if (!IsTypedNumber(text)) return prefix + "数字で指定して下さい。";
    if (qz::ZenkakuCheck(text)) return prefix + "半角で指定して下さい。";
    return {};
}

} // namespace

BarcodeChoices BarcodeChoicesFrom(const qz::BarcodeSettings& held)
{
    BarcodeChoices c;
    c.style = Choice(held.style, 6, -1);
    auto letter = [](const std::string& v) {
        return v == "A" || v == "B" || v == "C" || v == "D" ? v : std::string();
    };
    c.start = letter(held.start);
    c.stop = letter(held.stop);
    c.checkDigit = CheckValue(held.check, false);
    c.hideData = CheckValue(held.showData, false);
    c.withName = CheckValue(held.name, false);
    // Read as a number: "01" is the screen as much as "1" is; any other number chooses neither.
    c.out = qz::IsNumeric(held.out) && (qz::Val(held.out) == 0 || qz::Val(held.out) == 1)
                ? static_cast<int>(qz::Val(held.out)) : -1;
    c.printer = held.printer;
    c.startX = held.startX;
    c.startY = held.startY;
    c.lineWeight = Choice(held.lineWeight, 3, 0);
    c.align = Choice(held.align, 6, 0);
    c.dpi = Choice(held.dpi, 9, 6);
    return c;
}

bool IsTypedNumber(const std::string& text)
{
    // Full-width digits, sign and point read as their half-width forms.
    std::string half;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xEF && i + 2 < text.size()) {
            const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            const unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            // U+FF0B..U+FF19 ("＋" .. "９") are EF BC 8B .. EF BC 99.
            if (b1 == 0xBC && b2 >= 0x8B && b2 <= 0x99) {
                half += static_cast<char>(b2 - 0x8B + '+');
                i += 3;
                continue;
            }
        }
        half += text[i++];
    }
    return qz::IsNumeric(half);
}

std::string BarcodeInputCheck(BarcodeChoices& c)
{
    if (qz::Trim(c.id).empty()) return "患者IDを入力して下さい。";
    if (c.style == 4) {
        if (c.start.empty()) return "スタートキャラクタを選択して下さい。";
        if (c.stop.empty()) return "ストップキャラクタを選択して下さい。";
    } else {
        c.start.clear();
        c.stop.clear();
    }
    return LabelOutputCheck(c.out, c.printer, c.startX, c.startY);
}

std::string LabelOutputCheck(int out, const std::string& printer, const std::string& x, const std::string& y)
{
    if (out != 0 && out != 1) return "出力先を指定して下さい。";
    if (out == 0 && qz::Trim(printer).empty()) return "プリンタを選択して下さい。";
    if (std::string m = PositionCheck(x, "X"); !m.empty()) return m;
    return PositionCheck(y, "Y");
}

PatientLabelData PatientLabelFor(const std::string& typedId, const qz::db::Patient* found, const std::string& comment)
{
    PatientLabelData d;
    d.comment = comment;
    if (!found) return d;
    d.id = typedId;
    d.kana = found->kana;
    d.name = found->name;
    d.sex = found->sex == "1" ? "男性" : found->sex == "2" ? "女性" : "";
    const std::string& b = found->birthYmd;
    if (b.size() == 8) d.birth = b.substr(0, 4) + "/" + b.substr(4, 2) + "/" + b.substr(6, 2);
    return d;
}

std::vector<LabelField> PatientLabelFields(const PatientLabelData& d)
{
    return {
        {60, 0, 795, 345, 12, "(ID: " + d.id + " )"},
        {960, 0, 1875, 345, 9.75, d.kana},
        {960, 360, 1875, 345, 9.75, d.name},
        {960, 720, 500, 345, 9.75, d.sex},
        {1560, 720, 1375, 345, 12, d.birth},
        {240, 1080, 2595, 690, 9.75, d.comment, true},
    };
}

qz::BarcodeLabel BarcodeFormLabel(const BarcodeChoices& c)
{
    qz::BarcodeLabel l;
    if (c.style < 0 || c.style > 5) {
        l.message = "バーコード種別を選択して下さい。";
        return l;
    }
    l.style = c.style;
    l.checkDigit = (c.style == 2 || c.style == 3 || c.style == 4) && c.checkDigit;
    l.hideText = c.hideData;
    l.lineWeight = c.lineWeight;
    l.align = c.align;
    l.dpi = kBarDpis[static_cast<std::size_t>(std::clamp(c.dpi, 0, 8))];
    std::string data = qz::Trim(c.id);
    if (c.style == 4) data = c.start + data + c.stop;
    else if (c.style == 0 && AllDigits(data)) data = qz::FormatNumber(data, "0000000");
    else if (c.style == 1 && AllDigits(data)) data = qz::FormatNumber(data, "000000000000");
    l.data = data;
    // What the symbology cannot hold is refused here, where the encoder would change it: a JAN-8
    // of more than seven digits would come out as a JAN-13, an ITF of an odd number of characters
    // (its check character counted) would get a 0 put before it.
    const bool unfit = (c.style == 0 && data.size() > 7) || (c.style == 2 && (data.size() + l.checkDigit) % 2 != 0);
    const qz::EncodedBars bars = unfit ? qz::EncodedBars{} : qz::EncodeBarcode(l.style, l.data, l.checkDigit);
    if (!bars.ok) {
        l.message = "このバーコード種別では作成できないデータです。(" + data + ")";
        if (!bars.error.empty()) l.message += "\n" + bars.error;
        return l;
    }
    l.print = c.out == 0;
    l.printer = c.printer;
    l.withName = c.withName;
    l.left = qz::Val(c.startX);
    l.top = qz::Val(c.startY);
    l.nameLeft = l.left;
    l.nameTop = l.top + qz::label::kControlHeight + qz::label::kNameGap;
    l.caption = "(" + data + ") " + c.name;
    return l;
}

} // namespace qz::entry
