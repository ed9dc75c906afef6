#include "capture/common/ValueFlags.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <array>
#include <cstdlib>
#include <string>

namespace qz::capture {

bool ReadsAsNumber(std::string_view text, double* value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
    }
    if (!digits || i != text.size()) return false;
    if (value) *value = qz::CStrtod(std::string(text).c_str(), nullptr);
    return true;
}

bool ReadsAsSettingNumber(std::string_view text, double* value) {
    const std::string half = HalfWidthNumber(text);
    std::string_view t = half;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        const bool hex = t[1] == 'H' || t[1] == 'h';
        for (i = 2; i < t.size(); ++i) {
            const char c = t[i];
            const bool ok = hex ? (isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) : (c >= '0' && c <= '7');
            if (!ok) return false;
        }
    } else {
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool digits = false;
        while (i < t.size() && isDigit(t[i])) ++i, digits = true;
        if (i < t.size() && t[i] == '.') {
            ++i;
            while (i < t.size() && isDigit(t[i])) ++i, digits = true;
        }
        if (!digits) return false;
        if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            const std::size_t start = i;
            while (i < t.size() && isDigit(t[i])) ++i;
            if (i == start) return false;
        }
        if (i != t.size()) return false;
    }
    if (value) *value = Val(t);
    return true;
}

int IopFlagSet(ResultRecord& record, std::string_view value) {
    if (!record.kijyunFrom.empty() || !record.kijyunTo.empty()) return 0;
    record.kijyunTo = "21";
    record.kijyunFrom = "9";
    double v = 0;
    if (ReadsAsNumber(value, &v)) {
        const float f = static_cast<float>(v);
        if (9.0f > f) record.ijyoFlg = "L";
        if (f > 21.0f) record.ijyoFlg = "H";
    }
    return 0;
}

int KomokuOutCheck(const SettingsTable& option1720, std::string_view itemName) {
    const int row = option1720.FindRow(1, itemName);
    return row && option1720.Cell(row, 2) == "1" ? 1 : 0;
}

int QualitativeConv(std::string_view judgeFlag, std::string_view mark, std::string_view mode) {
    if (judgeFlag != "1") return 0;
    static constexpr std::array<std::string_view, 10> kPlus = {"1+", "2+", "3+", "4+", "5+",
                                                               "+", "++", "+++", "++++", "+++++"};
    bool plus = false;
    for (std::string_view p : kPlus) plus = plus || p == mark;
    if (mode == "0") {
        if (mark == "-") return 1;
        return plus ? 2 : 0;
    }
    return plus || mark == "+-" || mark == "+/-" ? 2 : 0;
}

} // namespace qz::capture
