#include "main/foundation/CodeNames.h"

#include <gtest/gtest.h>

namespace qz {

TEST(CodeNames, StatusBothWays)
{
    struct S { const char* value; const char* mode; const char* expected; };
    const S cases[] = {{"90", "1", "\u3000"}, {"\u3000", "2", "90"}, {"35", "1", "送信エラー"}, {"送信済", "2", "30"},
                       {"40", "1", ""}, {"0", "3", ""}, {"", "1", ""}};
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(StatusEdit(c.value, out, c.mode), 0);
        EXPECT_EQ(out, c.expected) << c.value << "/" << c.mode;
    }
}

TEST(CodeNames, NamesByKind)
{
    struct N { const char* code; const char* kind; const char* expected; };
    const N cases[] = {
        {"0", "1", ""}, {"26", "1", ""}, {"94", "1", "保険者番号が対象外です。(S94)"},
        {"90", "1", "年齢対象外(40以上\uFF5E70未満)(S90)"}, {"23", "1", "出力なし検査に指定あり(S23)"},
        {"0", "2", ""}, {"10", "2", "2.90倍"}, {"1", "18", ""}, {"2", "18", ""}, {"8", "18", "l2of5"},
        {"0", "16", ""}, {"2", "16", "女性"}, {"7", "11", "都度選択する(必須)"}, {"5", "21", "(+++)"},
        {"1", "27", ""}, {"1", "", ""},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(NameEdit(c.code, out, c.kind), 0);
        EXPECT_EQ(out, c.expected) << c.code << "/" << c.kind;
    }
    for (const char* code : {"0", "1"}) {
        std::string a, b;
        NameEdit(code, a, "3");
        NameEdit(code, b, "9");
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(SendResultText(5), "患者IDが数値以外(U5)");
}

} // namespace qz
