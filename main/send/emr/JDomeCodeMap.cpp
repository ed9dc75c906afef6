#include "main/send/emr/JDomeCodeMap.h"

#include <initializer_list>
#include <utility>

namespace qz::send {

namespace {

// One way of answering: the stored answers with their registry texts, and what becomes of any
// other value (empty, or written as it came).
struct AnswerKind {
    std::initializer_list<std::pair<const char*, const char*>> answers;
    bool othersKept;
};

const AnswerKind kTick{{{"1", "TRUE"}, {"0", "FALSE"}}, false};
const AnswerKind kMeasured{{}, true};
const AnswerKind kPresent{{{"1", "あり"}, {"2", "なし"}, {"3", "不明"}}, false};
const AnswerKind kPresentOpen{{{"1", "あり"}, {"2", "なし"}, {"3", "不明"}}, true};
const AnswerKind kAssessed{{{"1", "あり"}, {"2", "なし"}, {"3", "未評価"}, {"4", "不明"}}, false};
const AnswerKind kGuidance{{{"1", "行っている"}, {"2", "行っていない"}, {"3", "不明"}}, false};
const AnswerKind kChange{{{"1", "初回登録又は前回登録時から変化なし"}, {"2", "初回登録時から変化(新規イベント)あり"}}, false};
const AnswerKind kChangeOpen{{{"1", "初回登録又は前回登録時から変化なし"}, {"2", "初回登録時から変化(新規イベント)あり"}}, true};
const AnswerKind kVisits{{{"1", "初診"}, {"2", "～1年"}, {"3", "１～５年"}, {"4", "６～１０年"}, {"5", "１１～１５年"},
                          {"6", "１５年以上"}},
                         false};
const AnswerKind kOnsetAge{{{"1", "１０歳代未満"}, {"2", "１０歳代"}, {"3", "２０歳代"}, {"4", "３０歳代"},
                            {"5", "４０歳代"}, {"6", "５０歳代"}, {"7", "６０歳代"}, {"8", "７０歳代"},
                            {"9", "８０歳代以上"}, {"10", "不明"}},
                           false};
const AnswerKind kSmoking{{{"1", "あり"}, {"2", "なし"}, {"3", "過去にあり"}}, false};
const AnswerKind kDrinkDays{{{"1", "毎日"}, {"2", "週に４～６日"}, {"3", "週に１～３日"}, {"4", "月に１～３日"},
                             {"5", "数ヶ月に１度"}, {"6", "飲まない"}},
                            false};
const AnswerKind kDrinkAmount{{{"1", "１合（１８０ｍｌ）未満"}, {"2", "１合～３合未満"}, {"3", "３合～"}}, false};
const AnswerKind kRetinopathy{{{"1", "単純"}, {"2", "増殖前"}, {"3", "増殖"}}, false};
const AnswerKind kStage{{{"1", "１期"}, {"2", "２期"}, {"3", "３期"}, {"4", "４期"}, {"5", "５期"}}, false};
const AnswerKind kFoot{{{"1", "壊疽"}, {"2", "潰瘍"}, {"3", "切断後"}}, false};
const AnswerKind kProteinuria{{{"1", "-"}, {"2", "±"}, {"3", "＋"}, {"4", "２＋"}, {"5", "３＋以上"}}, true};
const AnswerKind kCare{{{"1", "介護保険対象外（４０歳未満）"}, {"2", "申請中"}, {"3", "自立（非該当）"}, {"4", "要支援１"},
                        {"5", "要支援２"}, {"6", "要介護１"}, {"7", "要介護２"}, {"8", "要介護３"}, {"9", "要介護４"},
                        {"10", "要介護５"}, {"11", "不明"}},
                       false};
const AnswerKind kDropout{{{"1", "転医"}, {"2", "死亡"}, {"3", "不明（中断含む）"}}, false};

struct FormItem {
    const char* code;
    int column;
    const AnswerKind& kind;
};

// Every item of the form with its column and its kind of answer.
const FormItem kItems[] = {
    {"2380000", 4, kTick}, {"2380010", 9, kMeasured}, {"2380020", 10, kMeasured},
    {"2380030", 6, kVisits}, {"2380040", 11, kOnsetAge}, {"2380050", 12, kPresent},
    {"2380060", 13, kSmoking}, {"2380070", 14, kDrinkDays}, {"2380080", 15, kDrinkAmount},
    {"2380090", 16, kGuidance}, {"2380100", 17, kGuidance}, {"2380110", 18, kPresent},
    {"2380120", 19, kAssessed}, {"2380130", 20, kPresent}, {"2380140", 21, kPresent},
    {"2380150", 22, kRetinopathy}, {"2380160", 23, kPresent}, {"2380170", 24, kStage},
    {"2380180", 25, kPresent}, {"2380190", 26, kPresent}, {"2380200", 27, kAssessed},
    {"2380210", 28, kPresent}, {"2380220", 29, kFoot}, {"2380230", 30, kPresent},
    {"2380240", 31, kPresent}, {"2380250", 32, kChange}, {"2380260", 33, kTick},
    {"2380270", 34, kTick}, {"2380280", 35, kTick}, {"2380290", 36, kTick},
    {"2380300", 37, kTick}, {"2380310", 38, kPresentOpen}, {"2380320", 39, kChangeOpen},
    {"2380330", 40, kTick}, {"2380340", 41, kTick}, {"2380350", 42, kTick},
    {"2380360", 43, kTick}, {"2380370", 44, kTick}, {"2380380", 45, kTick},
    {"2380390", 46, kTick}, {"2380400", 47, kTick}, {"2380410", 48, kTick},
    {"2380420", 49, kTick}, {"2380430", 50, kPresentOpen}, {"2380440", 51, kChangeOpen},
    {"2380450", 52, kTick}, {"2380460", 53, kTick}, {"2380470", 54, kTick},
    {"2380480", 55, kTick}, {"2380490", 56, kPresentOpen}, {"2380500", 57, kMeasured},
    {"2380510", 58, kMeasured}, {"2380520", 59, kMeasured}, {"2380530", 60, kMeasured},
    {"2380540", 61, kMeasured}, {"2380550", 62, kMeasured}, {"2380560", 63, kMeasured},
    {"2380570", 64, kMeasured}, {"2380580", 65, kMeasured}, {"2380590", 66, kMeasured},
    {"2380600", 68, kMeasured}, {"2380610", 67, kProteinuria}, {"2380620", 69, kTick},
    {"2380630", 70, kTick}, {"2380640", 71, kTick}, {"2380650", 72, kTick},
    {"2380660", 73, kTick}, {"2380670", 74, kTick}, {"2380680", 75, kTick},
    {"2380690", 76, kTick}, {"2380700", 77, kTick}, {"2380710", 78, kTick},
    {"2380720", 79, kTick}, {"2380730", 80, kTick}, {"2380740", 81, kTick},
    {"2380750", 82, kTick}, {"2380760", 83, kTick}, {"2380770", 84, kTick},
    {"2380780", 85, kTick}, {"2380790", 86, kTick}, {"2380800", 87, kCare},
    {"2380810", 88, kPresent}, {"2380820", 89, kPresent}, {"2380830", 90, kDropout},
};

} // namespace

std::optional<int> JDomeCodeMap(std::string_view code, std::string& value)
{
    for (const FormItem& item : kItems) {
        if (code != item.code) continue;
        for (const auto& [answer, text] : item.kind.answers) {
            if (value == answer) {
                value = text;
                return item.column;
            }
        }
        if (!item.kind.othersKept) value.clear();
        return item.column;
    }
    return std::nullopt;
}

} // namespace qz::send
