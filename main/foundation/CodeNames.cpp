#include "main/foundation/CodeNames.h"

#include <utility>

namespace qz {
namespace {

struct Pair { std::string_view code, name; };
struct Kind { std::string_view kind; const Pair* begin; const Pair* end; };

const Pair kStatus[] = {
    {"0", "検査待"}, {"10", "検査中"}, {"20", "検査済"}, {"30", "送信済"}, {"35", "送信エラー"},
    {"90", "\u3000"}, {"98", "削除済"}, {"99", "エラー"},
};

const Pair kKind1[] = {
    {"0", ""},
    {"1", "検査機器コードなし(S1)"},
    {"2", "検査データなし(S2)"},
    {"3", "患者IDなし(U3)"},
    {"4", "患者ID=0(U4)"},
    {"5", "患者IDが数値以外(U5)"},
    {"6", "INDEXなし(S6)"},
    {"7", "検査データなし(S7)"},
    {"8", "検査データなし(S8)"},
    {"9", "Apache起動なし(S9)"},
    {"10", "出力フォルダ指定なし(S10)"},
    {"11", "患者かななし(U11)"},
    {"12", "datadynaなし(U12)"},
    {"13", "datadyna OPEN ERROR(U13)"},
    {"14", "患者ID、受信日のデータなし(U14)"},
    {"15", "対象検査機器以外(U15)"},
    {"16", "桁数指定エラー(U16)"},
    {"17", "出力フォルダなし(S17)"},
    {"18", "検査日なし(S18)"},
    {"19", "検査機器名称なし(S19)"},
    {"20", "受信Noなし(S20)"},
    {"21", "受信No該当なし(S21)"},
    {"22", "生年月日データなし(S22)"},
    {"23", "出力なし検査に指定あり(S23)"},
    {"24", "オーダ番号なし(S24)"},
    {"25", "患者かなに全角あり(S25)"},
    {"90", "年齢対象外(40以上\uFF5E70未満)(S90)"},
    {"91", "被保険者・被扶養者の入力なし(S91)"},
    {"92", "被扶養者は出力出来ません(S92)"},
    {"93", "検査済でないデータは出力出来ません(医師名未入力)(S93)"},
    {"94", "保険者番号が対象外です。(S94)"},
};
const Pair kKind2[] = {
    {"0", ""},
    {"1", "10倍"},
    {"2", "100倍"},
    {"3", "1000倍"},
    {"4", "1/10"},
    {"5", "1/100"},
    {"6", "1/1000"},
    {"7", "1倍"},
    {"8", "26倍"},
    {"9", "0.18倍"},
    {"10", "2.90倍"},
};
const Pair kKind3[] = {
    {"0", "する"},
    {"1", "しない"},
};
const Pair kKind4[] = {
    {"0", "全部一致"},
    {"1", "部分一致"},
};
const Pair kKind5[] = {
    {"0", "Low"},
    {"1", "Middle"},
    {"2", "High"},
};
const Pair kKind6[] = {
    {"0", "自動通信開始"},
    {"1", "手動通信開始"},
};
const Pair kKind7[] = {
    {"0", "レンジOK"},
    {"1", "レンジNG(高値)"},
    {"2", "レンジNG(低値)"},
};
const Pair kKind8[] = {
    {"0", "入力する"},
    {"1", "入力しない"},
    {"2", "都度選択する"},
};
const Pair kKind9[] = {
    {"0", "する"},
    {"1", "しない"},
};
const Pair kKind10[] = {
    {"0", "上書きする"},
    {"1", "上書きしない"},
};
const Pair kKind11[] = {
    {"0", "入力しない"},
    {"1", "毛細管血"},
    {"2", "静脈全血"},
    {"3", "動脈全血"},
    {"4", "静脈血漿"},
    {"5", "動脈血漿"},
    {"6", "都度選択する"},
    {"7", "都度選択する(必須)"},
};
const Pair kKind12[] = {
    {"0", "必要"},
    {"1", "不要"},
};
const Pair kKind13[] = {
    {"0", "大"},
    {"1", "中"},
    {"2", "小"},
    {"3", "OFF"},
};
const Pair kKind14[] = {
    {"0", "12H"},
    {"1", "24H"},
};
const Pair kKind15[] = {
    {"0", "簡単測定モード"},
    {"1", "管理測定モード"},
};
const Pair kKind16[] = {
    {"1", "男性"},
    {"2", "女性"},
};
const Pair kKind17[] = {
    {"0", ""},
    {"1", "検査機器CDなし"},
    {"2", "患者IDなし"},
    {"3", "患者IDが数字でない"},
    {"4", "送信データなし"},
    {"5", "取込フォルダなし"},
    {"6", "検査日なし"},
    {"7", "検査値なし"},
    {"8", "Apache起動なし"},
    {"9", "患者氏名かななし"},
};
const Pair kKind18[] = {
    {"3", "EAN128"},
    {"4", "Codabar"},
    {"5", "Code128"},
    {"6", "Code93"},
    {"7", "Code39"},
    {"8", "l2of5"},
};
const Pair kKind19[] = {
    {"0", "暗め"},
    {"1", "標準"},
    {"2", "明るめ"},
};
const Pair kKind20[] = {
    {"1", "食後10時間未満"},
    {"2", "食後10時間以上"},
};
const Pair kKind21[] = {
    {"1", "(-)"},
    {"2", "(+/-)"},
    {"3", "(+)"},
    {"4", "(++)"},
    {"5", "(+++)"},
};
const Pair kKind22[] = {
    {"1", "所見あり"},
    {"2", "所見なし"},
};
const Pair kKind23[] = {
    {"1", "基準該当"},
    {"2", "予備軍該当"},
    {"3", "非該当"},
};
const Pair kKind24[] = {
    {"1", "積極的支援"},
    {"2", "動機付け支援"},
    {"3", "なし"},
    {"4", "判定不能"},
};
const Pair kKind25[] = {
    {"1", "服薬あり"},
    {"2", "服薬なし"},
};
const Pair kKind26[] = {
    {"1", "はい"},
    {"2", "いいえ"},
};

#define QZ_KIND(k) {#k, std::begin(kKind##k), std::end(kKind##k)}
const Kind kKinds[] = {
    QZ_KIND(1), QZ_KIND(2), QZ_KIND(3), QZ_KIND(4), QZ_KIND(5), QZ_KIND(6), QZ_KIND(7), QZ_KIND(8), QZ_KIND(9),
    QZ_KIND(10), QZ_KIND(11), QZ_KIND(12), QZ_KIND(13), QZ_KIND(14), QZ_KIND(15), QZ_KIND(16), QZ_KIND(17),
    QZ_KIND(18), QZ_KIND(19), QZ_KIND(20), QZ_KIND(21), QZ_KIND(22), QZ_KIND(23), QZ_KIND(24), QZ_KIND(25),
    QZ_KIND(26),
};
#undef QZ_KIND

} // namespace

int StatusEdit(std::string_view value, std::string& result, std::string_view mode)
{
    result.clear();
    for (const Pair& p : kStatus) {
        if (mode == "1" && value == p.code) { result = p.name; break; }
        if (mode == "2" && value == p.name) { result = p.code; break; }
    }
    return 0;
}

int NameEdit(std::string_view code, std::string& result, std::string_view kind)
{
    result.clear();
    for (const Kind& k : kKinds) {
        if (k.kind != kind) continue;
        for (const Pair* p = k.begin; p != k.end; ++p) {
            if (p->code == code) {
                result = p->name;
                break;
            }
        }
        break;
    }
    return 0;
}

std::string SendResultText(int code)
{
    std::string text;
    NameEdit(std::to_string(code), text, "1");
    return text;
}

} // namespace qz
