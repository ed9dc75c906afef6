/*
 * Describes the seven tabs of questions as data, so that FormJdome::build() can make the widgets
 * in one loop. Three helpers shape the rows, JdomeTabRows() keeps them in a table made once, and a
 * row's place in the table is its place on the page. A group row carries just its label and
 * control name; the answers' captions come from JdomeGroup, so the names must match there.
 */
#include "main/jdome/form/JdomeLayout.h"

namespace qz::jdome {
namespace {

// perLine sets how many answers stand side by side: 5 starts a new line after the fifth, 0 keeps
// them on one line.
AnswerRow Group(std::string_view label, std::string_view control, int perLine = 0)
{
    return {label, control, perLine, {}, {}, false};
}

// Two rows under one caption at their left: `first` carries it, the row after keeps its room.
AnswerRow Sided(std::string_view side, bool first, std::string_view label, std::string_view control)
{
    // The second row gets the caption too, though hidden, because its width is what lines the two
    // labels up.
    return {label, control, 0, {}, side, first};
}

// An empty last field of a box means that its unit label gets no object name.
AnswerRow Boxes(std::vector<AnswerBox> boxes)
{
    return {"", "", 0, std::move(boxes), {}, false};
}

} // namespace

const std::vector<AnswerRow>& JdomeTabRows(int tab)
{
    // Tabs count from 0, in the order of kJdomeTabCaptions. The text boxes stand on tabs 0 and 4,
    // the numbers the store checks use to bring a tab forward, so moving them means changing those
    // too.
    static const std::array<std::vector<AnswerRow>, kJdomeTabCount> tabs = {{
        {
            Boxes({{"身     長", "TxtCm", "cm", "LblCmTani"}, {"体     重", "TxtKg", "kg", "LblKgTani"}}),
            Group("当院への糖尿病通院歴", "OpTuuin"),
            Group("糖尿病の診断年齢", "OpTounyou", 5),
            Group("糖尿病の家族歴（2親等以内）", "OpKazokureki"),
            Group("喫　　　　煙", "OpKituen"),
            Group("飲　酒　頻　度", "OpInsyu"),
            Group("飲酒日の1日当たりの飲酒量", "OpInsyuRyo"),
        },
        {
            Group("食事療法の指導", "OpSyokuji"),
            Group("運動療法の指導", "OpUndou"),
            Group("歯科定期受診（年1回以上）", "OpSika"),
            Group("歯　　周　　病", "OpSisyu"),
            Group("眼科定期受診（年1回以上）", "OpGanka"),
        },
        {
            Group("糖尿病網膜症", "OpMoumaku"),
            Group("ありの場合", "OpMoumaku2"),
            Group("糖尿病腎症", "OpJIn"),
            Group("ありの場合：ステージ", "OpJIn2"),
            Group("ステージ5期の場合：人工透析の導入", "OpJIn3"),
            Group("神経障害", "OpShinkei"),
            Sided("足の状態", true, "足白癬：", "OpAshi"),
            Sided("足の状態", false, "足病変：", "OpAshi2"),
            Group("ありの場合", "OpAshi3"),
        },
        {
            Group("認知症の診断", "OpNinti"),
            Group("脳卒中の診断", "OpNou"),
            Group("ありの場合", "OpNou2"),
            Group("ありの場合：診断名", "ChkShindanN"),
            Group("がん・悪性腫瘍の診断", "OpAkusei"),
            Group("ありの場合", "OpAkusei2"),
            Group("ありの場合：診断名", "ChkShindanA", 5),
            Group("冠動脈疾患の診断", "OpKandou"),
            Group("ありの場合", "OpKandou2"),
            Group("ありの場合：診断名", "ChkShindanK"),
            Group("血行再建治療(PCI/CABG等)", "OpSaiken"),
        },
        {
            Boxes({{"収縮期血圧", "TxtBP1", "mmHg", ""}, {"拡張期血圧", "TxtBP2", "mmHg", ""}}),
            Boxes({{"血糖(空腹時)", "TxtGLU1", "mg/dL", ""}, {"血糖(食後2時間)", "TxtGLU2", "mg/dL", ""}}),
            Boxes({{"HbA1c(NGSP値)", "TxtA1c", "%", ""},
                   {"総コレステロール", "TxtTCol", "mg/dL", ""},
                   {"中　性　脂　肪", "TxtTG", "mg/dL", ""}}),
            Boxes({{"HDLコレステロール", "TxtHDL", "mg/dL", ""},
                   {"A　L　T", "TxtALT", "IU/L", ""},
                   {"血清クレアチニン", "TxtCRE", "mg/dL", ""}}),
            Boxes({{"尿ｱﾙﾌﾞﾐﾝ/ｸﾚｱﾁﾆﾝ", "TxtALB", "mg/gCr", ""}}),
            Group("尿　　蛋　　白", "OpNyou"),
        },
        {
            Group("糖尿病治療薬", "ChkToounyo", 4),
            Group("降  圧  薬", "ChkKoatu", 3),
            Group("脂質異常症治療薬", "ChkSisitu"),
        },
        {
            Group("要　介　護　度", "OpYouKaigo", 6),
            Group("他者の介助を必要とする\n低血糖の発生", "OpKaijyo"),
            Group("糖尿病連携手帳の使用", "OpTecho"),
            Group("外来受診が途切れた場合の理由", "OpTenki"),
        },
    }};
    // at() throws std::out_of_range for a bad tab; -1 becomes a huge index and throws as well. The
    // reference stays valid, as the table is static.
    return tabs.at(static_cast<std::size_t>(tab));
}

} // namespace qz::jdome
