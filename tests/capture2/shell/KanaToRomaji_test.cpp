// The name test's kana-to-romaji reading: every entry of the tables, the voiced pairs before their
// kana, and what no table holds.
#include "capture2/shell/KanaToRomaji.h"

#include <gtest/gtest.h>

namespace {

using qz::capture2::KanaToRomaji;

TEST(KanaToRomaji, EveryTableEntryAndWhatNoTableHolds)
{
    const struct {
        const char* kana;
        const char* romaji;
    } cases[] = {
        // The plain table in its order: the syllabary, the small kana, the long-vowel mark, the hyphen.
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｬｭｮｯｰ-",
         "aiueokakikukekosasisusesotatitutetonaninunenohahifuhehomamimumemoyayuyorarirurerowawon"
         "aiueoyayuyotu--"},
        // The voiced table: the pair goes before its kana alone.
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ",
         "gagigugegozajizuzezodajizudedobabibubebopapipupepo"},
        // A name of two words: the blank between them stays, for the words to be put into proper case.
        {"ﾔﾏﾀﾞ ﾀﾛｳ", "yamada tarou"},
        {"ｼﾞｭﾝｲﾁ", "jiyuniti"},
        {"ｻｯﾎﾟﾛ", "satuporo"},
        // Characters in no table stay as they came: a mark after a kana that takes none, letters, digits.
        {"ｱﾞﾟｶﾟ", "aﾞﾟkaﾟ"},
        {"ﾖｼﾀﾞ2 Jr", "yosida2 Jr"},
        {"ﾞ", "ﾞ"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kana);
        EXPECT_EQ(KanaToRomaji(c.kana), c.romaji);
    }
}

} // namespace
