// J-Dome: one row of the diabetes registry per record, the form's answers in their columns; a new
// file starts with the heading line.
#include <cmath>
#include <system_error>

#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/emr/JDomeCodeMap.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {

const char* const kHeadings[] = {
    "患者ID", "登録時間", "医療機関ID", "医療機関名", "同意の取得", "診療日", "当院への糖尿病通院歴", "年齢",
    "性別", "身長", "体重", "糖尿病の診断年齢", "糖尿病の家族歴(2親等以内)", "喫煙", "飲酒頻度",
    "飲酒日の１日当たりの飲酒量", "食事療法の指導", "運動療法の指導", "歯科定期受診(年1回以上)", "歯周病",
    "眼科定期受診(年1回以上)", "糖尿病網膜症", "「あり」の場合", "糖尿病腎症", "「あり」の場合：「ステージ」",
    "「ステージ５期」の場合：「人工透析の導入」", "神経障害", "足白癬", "足病変", "「あり」の場合", "認知症の診断",
    "脳卒中の診断", "「あり」の場合：変化", "脳梗塞", "脳出血", "くも膜下出血", "一過性脳虚血発作（TIA）", "不明",
    "がん・悪性腫瘍の診断", "「あり」の場合：変化", "胃がん", "肺がん", "大腸がん", "乳がん", "肝臓がん",
    "膵臓がん", "子宮体がん", "膀胱がん", "その他", "不明", "冠動脈疾患の診断", "「あり」の場合：変化", "心筋梗塞",
    "狭心症", "その他", "不明", "「あり」の場合：血行再建治療（PCI／CABG等）", "収縮期血圧", "拡張期血圧",
    "血糖（空腹時）", "血糖（随時）", "HbA1c(NGSP値）", "総コレステロール", "中性脂肪", "HDLコレステロール", "ALT",
    "血清クレアチニン", "尿蛋白", "尿アルブミン/クレアチニン", "スルホニル尿素（SU）薬", "ビグアナイト薬",
    "αグルコシダーゼ阻害薬", "チアゾリジン薬", "速効性インスリン分泌促進薬（グリニド薬）", "DPP-4阻害薬",
    "SGLT2阻害薬", "インスリン製剤", "GLP-1受容体作動薬", "なし", "アンジオテンシンII受容体拮抗薬（ARB）",
    "ACE阻害薬", "カルシウム拮抗剤", "利尿薬", "β遮断薬", "その他の降圧薬", "HMG-CoA還元酵素阻害薬(スタチン系)",
    "その他の脂質異常症治療薬", "要介護度", "他者の介助を必要とする低血糖の発生", "糖尿病連携手帳の使用",
    "外来受診が途切れた場合の理由", "Key", "R",
};

constexpr size_t kAnswerColumns = 91;   // columns 0 to 90; the key and "R" follow

// "YYYYMMDD" (with or without "/" and "-") when it is a calendar date; empty otherwise.
std::string CalendarDigits(std::string_view text)
{
    const std::string d = qz::ReplaceAll(qz::ReplaceAll(text, "/", ""), "-", "");
    if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return {};
    if (qz::DateCheck(d.substr(0, 4), d.substr(4, 2), d.substr(6, 2)) != 0) return {};
    return d;
}

// Full years from the birth date to `today` ("YYYYMMDD"); "0" when the birth date is no date.
std::string AgeOn(std::string_view birth, const std::string& today)
{
    const std::string b = CalendarDigits(birth);
    if (b.empty()) return "0";
    const long years = static_cast<long>(std::floor((std::stol(today) - std::stol(b)) / 10000.0));
    return std::to_string(years);
}

// "YYYY/MM/DD HH:MM" of the last change, else of the creation.
std::string RegistrationTime(const ResultHeader& h)
{
    const std::string& stamp = qz::Trim(h.henkoYmd).empty() ? h.torokuYmd : h.henkoYmd;
    return DateSlashed(qz::Left(stamp, 8)) + " " + qz::Mid(stamp, 9, 2) + ":" + qz::Mid(stamp, 11, 2);
}

} // namespace

SendResultCode JDomeEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"JDomeEdit", "J-Dome", 'O'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    const std::string sexText = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
    // The registry takes the age on the day the row is sent.
    const std::string age = AgeOn(patient.birthYmd, LocalTime(ctx.env, "%Y%m%d"));
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".csv");
    if (!path) return f.Fail(code::NoFolder);

    std::vector<std::string> row(kAnswerColumns);
    const PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        // The form's own code decides the column, whatever code the reference row gives out.
        if (auto column = JDomeCodeMap(item.code, p.value)) row[static_cast<size_t>(*column)] = p.value;
    }
    row[0] = "03" + h.kanjyaId + "5820736914";
    row[1] = RegistrationTime(h);
    row[2] = f.User("HospCD");
    row[3].clear();
    row[5] = DateSlashed(h.kensaYmd);
    row[7] = age;
    row[8] = sexText;
    row.push_back(ctx.keyNo);
    row.push_back("R");

    std::error_code ec;
    std::string text;
    if (!std::filesystem::exists(*path, ec))
        text = QuotedCsvLine(std::vector<std::string>(std::begin(kHeadings), std::end(kHeadings)));
    text += QuotedCsvLine(row);
    return f.Deliver(*path, text);
}

} // namespace qz::send
