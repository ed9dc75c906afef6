#include "capture2/parsers/ChemistryFrames.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ValueRules.h"
#include "capture2/orders/OrderLookups.h"
#include "base/foundation/Text.h"

#include <cmath>
#include <cstdlib>

namespace qz::capture2 {
namespace {

using qz::parsers::Columns;
using qz::parsers::ParseRun;

// What tells the two analysers apart.
struct ChemistryAnalyser {
    const char* prefix;  // of the item codes
    qz::capture::SettingsTable qz::capture::StartTables::*items;
    int numberColumn, nameColumn;
};
constexpr ChemistryAnalyser k7180{"2140", &qz::capture::StartTables::option2140, 1, 2};
constexpr ChemistryAnalyser k3100{"2990", &qz::capture::StartTables::komoku2990, 2, 3};

struct Result {
    std::string number, value, flag, kanjyaId, ymd, hm;
};

// The item code of an item name: the built-in row of that name, the analyser's prefix and the
// row's number x 10; the name itself when no row has it. "HPAb" and "生食" take the codes of the
// item tables, so a result and the order answer name one test alike.
std::string ItemCode(const ChemistryAnalyser& a, const std::string& name)
{
    static const qz::capture::SettingsTable builtIn = qz::capture::Option2140BuiltIn();
    if (int row = builtIn.FindRow(2, name)) return a.prefix + qz::Right(builtIn.Cell(row, 3), 3);
    return name;
}

void ChemistryFrameEdit(ParseRun& run, const ChemistryAnalyser& a)
{
    run.Ctx().entryKey = "0";
    run.Defaults();
    // The patients' files go over after the whole call is read: every closing line names the
    // patient of the last frame read.
    run.NameClosingLinesAtEnd();
    std::vector<Result> results;
    std::string kanjyaId = "0", ymd, hm;
    for (const std::string& frame : run.Input().records) {
        if (frame.empty()) continue;
        run.RawSave(frame, 1);
        // The frame is read up to its ETX: a frame shorter than its count of test blocks gives
        // empty test numbers, values and flags for the blocks it lacks.
        Columns c(frame.substr(0, frame.find('\x03')));
        run.SetPatientId(c.Mid(15, 13));
        kanjyaId = run.line.KanjyaId;
        ymd = "20" + c.Mid(37, 2) + c.Mid(33, 2) + c.Mid(35, 2);
        hm = c.Mid(39, 4) + "00";
        const std::string count = qz::Trim(c.Mid(49, 3));
        if (!qz::IsNumeric(count)) {
            // A frame too short for its count of test blocks holds no result: kept raw with a line.
            run.KeepUnread(frame);
            continue;
        }
        const long blocks = std::lround(qz::Val(count));
        for (long k = 0; k < blocks; ++k) {
            const std::size_t col = 52 + 10 * static_cast<std::size_t>(k);
            results.push_back({qz::Trim(c.Mid(col, 3)), qz::Trim(c.Mid(col + 3, 6)), qz::Trim(c.At(col + 9)),
                               kanjyaId, ymd, hm});
        }
    }
    const qz::capture::SettingsTable& items = run.Ctx().Tables().*a.items;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        // A result file per sample (patient, date and time of its own frame), as the main program
        // files a result file under its first line's patient and date.
        if (!run.IsOpen() || r.kanjyaId != run.line.KanjyaId || r.ymd != run.line.KensaYmd || r.hm != run.line.KensaHm)
            run.OpenResultFile();
        run.line.KanjyaId = r.kanjyaId;
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        const int row = items.FindRow(a.numberColumn, r.number);
        std::string name = row ? items.Cell(row, a.nameColumn) : std::string();
        if (name.empty()) {
            run.LogLine("検査名設定なし -- CD：" + r.number + " ");
            name = "未登録" + r.number;
        }
        run.line.KensaName = name;
        run.line.KensaCd = ItemCode(a, name);
        run.line.Comment = AnalyserFlagComment(r.flag);
        run.line.IjyoFlg.clear(), run.line.KijyunFrom.clear(), run.line.KijyunTo.clear();
        run.line.KensaDt = qz::parsers::FullWidthSigns(
            qz::IsNumeric(r.value) ? qz::parsers::FormatKeepDecimals(r.value) : r.value);
        run.WriteItem();
    }
    if (!run.IsOpen()) run.OpenResultFile();
    if (!results.empty()) run.line.KanjyaId = kanjyaId;
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

// Whether a character of the text has no single-byte CP932 form (ASCII and half-width katakana
// have one): the loop sends such a character as a blank.
bool AnyWideCharacter(std::string_view text)
{
    for (const char32_t c : qz::ToU32(text))
        if (!((c >= 0x20 && c < 0x7f) || (c >= 0xff61 && c <= 0xff9f))) return true;
    return false;
}

} // namespace

std::string AnalyserFlagComment(std::string_view flag)
{
    static const char* const kFlags[][2] = {
        {"A", "ADC異常"}, {"Q", "セルブランク異常"}, {"V", "サンプル不足"}, {"T", "試薬不足"},
        {"Z", "吸光度オーバー"}, {"P", "PROZONEエラー"}, {"I", "反応限界全点オーバー"},
        {"J", "反応限界1点を除いてオーバー"}, {"K", "反応限界2～3点を除いてオーバー"},
        {"W", "9点以上のリニアリティ異常"}, {"F", "8点以下のリニアリティ異常"}, {"H", "第1標準液吸光度異常"},
        {"U", "DUPLICATEエラー"}, {"S", "STDエラー"}, {"Y", "SENSITIVエラー"}, {"B", "CALIBエラー"},
        {"G", "収束エラー"}, {"N", "ノイズエラー"}, {"L", "レベルエラー"}, {"E", "スロープ異常"},
        {"R", "プリペア異常"}, {"D", "内標濃度異常"}, {"&", "サンプル値異常"}, {"C", "項目間補正エラー"},
        {"M", "項目間補正不能エラー"}, {"$", "テクニカルリミット値オーバー"}, {"@", "偶発誤差［R－4 s］"},
        {"#", "系統誤差"}, {"+", "QCエラー1"}, {"%", "計算項目エラー"}, {"O", "オーバーフロー"},
        {"X", "計算不能"}, {"*", "編集済項目"}, {"!", "キャリブレーション結果異常"},
        {"=", "リピートリミットオーバー"}, {"a", "サンプル詰まり検知"}, {"b", "サンプル詰まり検知レベルエラー"}};
    for (const auto& f : kFlags)
        if (flag == f[0]) return f[1];
    return qz::Trim(flag);
}

void Hitachi7180Edit(ParseRun& run) { ChemistryFrameEdit(run, k7180); }
void Hitachi3100Edit(ParseRun& run) { ChemistryFrameEdit(run, k3100); }

OrderSend2140 Hitachi7180OrderSend(const qz::capture::CaptureContext& ctx, qz::sql::Database& orderDb,
                                   std::string_view request)
{
    OrderSend2140 out;
    qz::capture::DataSaveFileTxt(ctx, std::string(request), 2140, ctx.Now().Stamp(), 1);
    const Columns c(request);
    out.patientId = qz::Trim(c.Mid(15, 13));
    if (out.patientId.empty()) {
        out.result = 1;
        return out;
    }
    const qz::capture::SettingsTable& option = ctx.Tables().option2140;
    const OrderAnswer a = OrderLookUp(ctx, orderDb, "2140", out.patientId, &option);
    if (AnyWideCharacter(qz::Mid(a.list, 95)))
        qz::capture::LogPaneAndFile(ctx, "オーダのカナ氏名に送れない文字があり空白で送信 -- Key: " + out.patientId,
                                    "オーダのカナ氏名に送れない文字があり空白で送信 -- Key: " + out.patientId);
    out.text = c.Mid(2, 41) + " 88" + a.list;
    out.result = a.result;
    return out;
}

} // namespace qz::capture2
