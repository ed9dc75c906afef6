#include "main/send/core/SendResult.h"

namespace qz::send {

std::string SendResultText(SendResultCode c)
{
    switch (c) {
    case 1: return "検査機器コードなし(S1)";
    case 2: return "検査データなし(S2)";
    case 3: return "患者IDなし(U3)";
    case 4: return "患者ID=0(U4)";
    case 5: return "患者IDが数値以外(U5)";
    case 6: return "INDEXなし(S6)";
    case 7: return "検査データなし(S7)";
    case 8: return "検査データなし(S8)";
    case 9: return "Apache起動なし(S9)";
    case 10: return "出力フォルダ指定なし(S10)";
    case 11: return "患者かななし(U11)";
    case 12: return "datadynaなし(U12)";
    case 13: return "datadyna OPEN ERROR(U13)";
    case 14: return "患者ID、受信日のデータなし(U14)";
    case 15: return "対象検査機器以外(U15)";
    case 16: return "桁数指定エラー(U16)";
    case 17: return "出力フォルダなし(S17)";
    case 18: return "検査日なし(S18)";
    case 19: return "検査機器名称なし(S19)";
    case 20: return "受信Noなし(S20)";
    case 21: return "受信No該当なし(S21)";
    case 22: return "生年月日データなし(S22)";
    case 23: return "出力なし検査に指定あり(S23)";
    case 24: return "オーダ番号なし(S24)";
    case 25: return "患者かなに全角あり(S25)";
    case 90: return "年齢対象外(40以上\xEF\xBD\x9E" "70未満)(S90)";
    case 91: return "被保険者・被扶養者の入力なし(S91)";
    case 92: return "被扶養者は出力出来ません(S92)";
    case 93: return "検査済でないデータは出力出来ません(医師名未入力)(S93)";
    case 94: return "保険者番号が対象外です。(S94)";
    default: return {};
    }
}

std::string StatusForCode(SendResultCode c)
{
    if (c == 0) return "30";
    if (c >= 90) return "90";
    return "35";
}

} // namespace qz::send
