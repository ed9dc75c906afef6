#include "main/healthcheck/HeaderChecks.h"

#include <gtest/gtest.h>

#include <map>

namespace qz::healthcheck {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

Fields Good9080()
{
    return {{"TxtKanjyaid", "000123"}, {"TxtShimei", "山田 太郎"}, {"TxtShimeikana", "ﾔﾏﾀﾞ ﾀﾛｳ"},
            {"OpSex", "1"}, {"TxtBirth", "19600402"}, {"TxtKensaYmd", "20240105"}, {"TxtChestYMD", ""}};
}

std::optional<CheckFailure> Check(std::span<const HeaderCheck> checks, const Fields& f)
{
    return RunHeaderChecks(checks, [&](std::string_view name) {
        auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
    });
}

TEST(HeaderChecks, BadEntriesOf9080GiveTheirMessageAndFocus)
{
    struct Case {
        const char* field;
        const char* text;
        const char* message;
        const char* focus;
    };
    const Case cases[] = {
        {"TxtKanjyaid", "   ", "患者IDを入力して下さい。", "TxtKanjyaid"},
        {"TxtShimei", "", "患者名を入力して下さい。", "TxtShimei"},
        {"TxtShimeikana", " ", "患者名かなを入力して下さい。", "TxtShimeikana"},
        {"OpSex", "", "性別を選択して下さい。", ""},
        {"TxtBirth", "", "生年月日を入力して下さい。", "TxtBirth"},
        {"TxtBirth", "1960402", "生年月日は西暦8桁で入力して下さい。", "TxtBirth"},
        {"TxtBirth", "1960/1/01", "生年月日は西暦8桁で入力して下さい。", "TxtBirth"},
        {"TxtBirth", "19000101", "生年月日の入力形式を確認して下さい。", "TxtBirth"},
        {"TxtBirth", "19601301", "生年月日の入力形式を確認して下さい。", "TxtBirth"},
        {"TxtKensaYmd", "", "受診日を入力して下さい。", "TxtKensaYmd"},
        {"TxtKensaYmd", "2024015", "受診日は西暦8桁で入力して下さい。", "TxtKensaYmd"},
        {"TxtKensaYmd", "20240230", "受診日の入力形式を確認して下さい。", "TxtKensaYmd"},
        {"TxtChestYMD", "2024010", "撮影日は西暦8桁で入力して下さい。", "TxtChestYMD"},
        {"TxtChestYMD", "2024013x", "撮影日の入力形式を確認して下さい。", "TxtChestYMD"},
    };
    for (const Case& c : cases) {
        Fields f = Good9080();
        f[c.field] = c.text;
        auto failed = Check(k9080HeaderChecks, f);
        ASSERT_TRUE(failed) << c.field << " '" << c.text << "'";
        EXPECT_EQ(failed->message, c.message) << c.text;
        EXPECT_EQ(failed->focus, c.focus) << c.text;
    }
}

TEST(HeaderChecks, GoodEntriesPass)
{
    Fields f = Good9080();
    EXPECT_FALSE(Check(k9080HeaderChecks, f));
    f["TxtKanjyaid"] = "　";          // an ideographic space is no blank
    f["TxtShimeikana"] = "やまだ";     // 9080 takes a double-byte kana name
    f["TxtChestYMD"] = "   ";         // a blank chest date is not checked
    f["TxtBirth"] = "19010101";
    EXPECT_FALSE(Check(k9080HeaderChecks, f));
}

TEST(HeaderChecks, The9060And9050TablesAddTheirOwnChecksInOrder)
{
    Fields f = Good9080();
    f["TxtShimeikana"] = "やまだ";
    EXPECT_EQ(Check(k9060HeaderChecks, f)->message, "氏名かなが半角ではありません。");
    EXPECT_EQ(Check(k9050HeaderChecks, f)->message, "氏名かなが半角ではありません。");

    f["TxtShimeikana"] = "ﾔﾏﾀﾞ";
    EXPECT_FALSE(Check(k9050HeaderChecks, f));   // 9050 ends after the examination date
    EXPECT_EQ(Check(k9060HeaderChecks, f)->message, "郵便番号を入力して下さい。");

    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"TxtYubin", "1234-567", "郵便番号は999-9999の形式で入力して下さい。"},
        {"TxtYubin", "1234567", "郵便番号は999-9999の形式で入力して下さい。"},
        {"TxtHoken", "12a", "保険者番号は数字で入力して下さい。"},
        {"TxtBango", "", "健保番号を入力して下さい。"},
        {"OpHoken", "", "被保険者・被扶養者を選択して下さい。"},
        {"comboJigyosyo", "", "事業所名を選択して下さい。"},
    };
    Fields full = f;
    full.insert({{"TxtYubin", "abc-defg"}, {"TxtAdd", "東京都"}, {"TxtHoken", "06123456 "}, {"TxtKigou", "A"},
                 {"TxtBango", "12"}, {"OpHoken", "2"}, {"comboJigyosyo", "本社"}});
    EXPECT_FALSE(Check(k9060HeaderChecks, full));
    for (const Case& c : cases) {
        Fields g = full;
        g[c.field] = c.text;
        auto failed = Check(k9060HeaderChecks, g);
        ASSERT_TRUE(failed) << c.field;
        EXPECT_EQ(failed->message, c.message);
    }
    full["comboJigyosyo"] = "";
    EXPECT_EQ(Check(k9060HeaderChecks, full)->focus, "");
}

} // namespace
} // namespace qz::healthcheck
