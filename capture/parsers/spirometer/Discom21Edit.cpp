// Discom-21 spirometers: one measurement as a serial record (1720), as lines of files in the
// slot's link folder (1721), and as PDF reports in the link folder (1722).
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/ResultFile.h"
#include "capture/common/SettingsTable.h"
#include "capture/common/StartTables.h"
#include "capture/common/ValueFlags.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

constexpr CodeText kVentilation[] = {{0, "正常"}, {1, "拘束性"}, {2, "閉塞性"}, {3, "混合性"}};
constexpr CodeText kLungAgeRange[] = {{0, "未測定"}, {1, "18～94歳"}, {2, "18歳未満"}, {3, "95歳以上"}};
constexpr CodeText kLungAgeGroup[] = {{0, "未測定"},        {1, "異常なし"},       {2, "境界領域"},
                                      {3, "肺疾患の疑い"},  {4, "COPD軽症の疑い"}, {5, "COPD中等症～最重症の疑い"}};
constexpr CodeText kCopdStage[] = {{0, "病期分類外(正常)"}, {1, "０(ゼロ)期"}, {2, "Ⅰ期"}, {3, "Ⅱ期"},
                                   {4, "Ⅲ期"},             {5, "Ⅳ期"},       {6, "病期分類外/０期"}, {7, "Ⅳ期"}};
constexpr CodeTable kListA{kVentilation, "", ""};
constexpr CodeTable kListB{kLungAgeRange, "", ""};
constexpr CodeTable kListC{kLungAgeGroup, "", ""};
constexpr CodeTable kListD{kCopdStage, "Ⅲ／Ⅳ期", ""};

// The 96 items, row n written as "1720" and n x 10; the code lists of rows 70, 80, 81 and 82.
constexpr std::string_view kItems[] = {
    "身長", "体重", "外来入院区分", "主治医", "診療科", "技師名", "喫煙年数", "喫煙本数", "ﾌﾞﾘﾝｸﾏﾝｲﾝﾃﾞｯｸｽ",
    "Hugh_Jones", "VC", "VCpr", "%VC", "TV", "ERV", "ERVpr", "%ERV", "IRV", "IC", "FVC", "FVC_pr", "%FVC",
    "FEV1.0", "FEV1.0_pr", "%FEV1.0", "FEV1.0%(G)", "FEV1.0%(G)_pr", "%FEV1.0%(G)", "FEV1%(T)", "FEV1%(T)pr",
    "PEF", "PEFpr", "%PEF", "V75", "V75pr", "%V75", "V50", "V50pr", "%V50", "V25", "V25pr", "%V25", "V50/V25",
    "V75/Ht", "V50/Ht", "V25/Ht", "V25/Ht_pr", "%V25/Ht", "V10", "INDEX", "CVI", "OI", "ATI", "MMF", "MMF_pr",
    "%MMF", "EXTP_V", "FEV0.5", "FEV0.5pr", "%FEV0.5", "FEV0.5%", "FEV0.5%pr", "%FEV0.5%", "FEV3.0", "FEV3.0_pr",
    "%FEV3.0", "FEV3.0%", "FEV3.0%_pr", "%FEV3.0%", "換気分類", "じん肺VC", "じん肺VC_pr", "じん肺%VC",
    "じん肺FEV1.0", "じん肺FEV1.0_pr", "じん肺%FEV1.0", "じん肺FEV1.0%", "じん肺判定", "肺年齢", "肺年齢範囲",
    "肺年齢グループ", "COPD病期分類", "MVV", "MVVpr", "%MVV", "MVV_TV", "MVV_RR", "MVV/BSA", "MVV/BSA_pr",
    "%MVV/BSA", "AVI", "MV", "MV_TV", "MV_RR", "BR", "VR",
};
static_assert(std::size(kItems) == 96);

const CodeTable* CodeListOf(std::size_t row)
{
    switch (row) {
    case 70: return &kListA;
    case 80: return &kListB;
    case 81: return &kListC;
    case 82: return &kListD;
    default: return nullptr;
    }
}

// "YYYYMMDD" from the untrimmed date field: the first four, the fifth and sixth and the last two
// characters, each zero-padded when it is a number.
std::string DateOf(const std::string& field)
{
    const auto pad = [](const std::string& piece, const char* mask) {
        return IsNumber(piece) ? FormatNumber(piece, mask) : piece;
    };
    return pad(Left(field, 4), "0000") + pad(Mid(field, 5, 2), "00") + pad(Right(field, 2), "00");
}

// Why the record of fields whose field `first` holds row 1 cannot be read: a code that is a number
// too large for a whole number has no text to look up. Empty when it can be read.
std::string CodeListFault(const std::vector<std::string>& fields, std::size_t first)
{
    for (std::size_t row = 1; row <= std::size(kItems) && first + row - 1 < fields.size(); ++row) {
        const std::string value = Trim(fields[first + row - 1]);
        if (CodeListOf(row) && IsNumber(value) && !RoundToEven(Val(value)))
            return std::string(kItems[row - 1]) + "のコードが範囲外です: " + value;
    }
    return {};
}

// The items of one record: field `first` holds row 1. `entryKey` goes into every line.
void ItemLines(ParseRun& run, const std::vector<std::string>& fields, std::size_t first, const std::string& entryKey)
{
    const capture::SettingsTable& option = run.Ctx().Tables().option1720;
    run.Ctx().entryKey = entryKey;
    for (std::size_t row = 1; row <= std::size(kItems) && first + row - 1 < fields.size(); ++row) {
        std::string value = Trim(fields[first + row - 1]);
        if (const CodeTable* list = CodeListOf(row))
            value = CodeTextOf(*list, value);
        const std::string_view name = kItems[row - 1];
        if (capture::KomokuOutCheck(option, name) != 1)
            continue;
        char code[8];
        std::snprintf(code, sizeof code, "1720%03zu", row * 10);
        run.line.KensaCd = code;
        run.line.KensaName = name;
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.line.Tani.clear();
        run.WriteItem();
    }
}

// The order code of the record's date and patient when the slot links orders ("5"); empty when
// there is none.
std::string OrderKey(ParseRun& run)
{
    if (run.Ctx().settings.orderPT != "5")
        return {};
    std::optional<std::string> order;
    if (std::optional<capture::CaptureDb> db = capture::CaptureDb::Open(run.Ctx()))
        order = db->OrderCdGet(run.line.KensaYmd, run.Code(), run.line.KanjyaId);
    if (order)
        return Trim(*order);
    const std::string text = "オーダデータなし -- " + run.Code() + "-" + run.line.KensaYmd + "-" + run.Code() + "-" +
                             run.line.KanjyaId + ":" + run.Ctx().Now().LogText();
    run.LogTexts(text, text);
    return {};
}

} // namespace

void Discom21Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
        run.HandOver();
        return;
    }
    run.Defaults();
    const std::vector<std::string> fields = Split(record, ',');
    if (const std::string fault = CodeListFault(fields, 7); !fault.empty()) {
        run.Malformed(record, fault);
        run.HandOver();
        return;
    }
    const std::string entryKey = fields.size() > 103 ? Trim(fields[103]) : "";
    run.line.KensaYmd = fields.size() > 1 ? DateOf(fields[1]) : "";
    if (fields.size() > 2)
        run.SetPatientId(fields[2]);
    ItemLines(run, fields, 7, entryKey);
    run.HandOver();
}

void Discom21_2Edit(ParseRun& run)
{
    run.Defaults();
    ImportCycle cycle(run, "*.*", ImportCycle::Walk::Recursive, ImportCycle::Named("Discom21_2Edit"));
    cycle.KeepList("WkData1720.txt");
    // The call's files go over after its last input: every closing line names the last record read.
    run.NameClosingLinesAtEnd();
    int n = 0;
    for (const fs::path& file : cycle.Ready()) {
        run.RawSaveFile(file, ++n, "csv", ParseRun::RawNumber::InStampToo);
        const std::optional<std::string> text = cycle.ReadCp932(file);
        if (!text)
            continue; // it stays, to be read at a later tick, or it was set aside
        // The main program files a result file under its first line's patient: each record of
        // another patient or day starts a file of its own.
        std::vector<std::string> records, refused;
        for (const std::string& raw : capture::SplitTableLines(*text)) {
            std::string line = RemoveAll(raw, "\"");
            if (line.empty())
                continue; // no fields, nothing to write
            refused.push_back(CodeListFault(Split(line, ','), 6));
            records.push_back(std::move(line));
        }
        // A record that cannot be read is refused alone; the others go over. A file of nothing but
        // such records is set aside whole and starts no result file.
        if (std::any_of(refused.begin(), refused.end(), [](const std::string& r) { return r.empty(); }) ||
            records.empty())
            run.OpenResultFile();
        const bool taken = cycle.TakeEachAlone(file, records, refused, [&](const std::string& line) {
            const std::vector<std::string> fields = Split(line, ',');
            run.line.KensaYmd = DateOf(fields[0]);
            std::string key;
            if (fields.size() > 1) {
                run.SetPatientId(fields[1]);
                key = OrderKey(run);
            }
            run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd);
            ItemLines(run, fields, 6, key);
        });
        if (taken)
            cycle.HandOverAndRemove(file, EmptyFile::Delete);
    }
}

void Discom21_3Edit(ParseRun& run)
{
    run.Defaults();
    ImportCycle cycle(run, "*.pdf", ImportCycle::Walk::Recursive, ImportCycle::Named("Discom21_3Edit"));
    if (!cycle.FolderUsable())
        return;
    cycle.KeepList("WkData1722.txt");
    // The call's files go over after its last PDF: every closing line names the patient it left.
    run.NameClosingLinesAtEnd();
    if (cycle.Ready().empty()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    int n = 0;
    for (const fs::path& pdf : cycle.Ready()) {
        run.RawSaveFile(pdf, ++n, "pdf", ParseRun::RawNumber::InStampToo);
        const capture::NameResult attach = capture::ResultAttachName(run.Ctx(), run.Ctx().jyusinDataPath2, "0");
        std::error_code ec;
        if (!attach.ok || !fs::copy_file(cycle.OnDisk(pdf), attach.path, fs::copy_options::skip_existing, ec) || ec) {
            // Kept in the link folder: the next tick tries again, said once while it stays as it is.
            if (cycle.FirstSaying(pdf))
                run.LogLine("添付ファイル作成不可(" + pdf.filename().string() + ") -- ");
            continue;
        }
        run.SyncWith(attach.path); // on disk with the result file, before the PDF goes
        // The PDF read again (its results could not go over) makes its copy again.
        run.UndoIfDropped([copy = attach.path] {
            std::error_code ignored;
            fs::remove(copy, ignored);
        });
        run.OpenResultFile();
        const std::string name = pdf.filename().string();
        run.Defaults();
        run.line.KensaYmd = Trim(Mid(name, 11, 8));
        run.SetPatientId(Mid(name, 1, 10));
        run.line.GazouFile = attach.path.string();
        run.WriteItem();
        cycle.HandOverAndRemove(pdf);
    }
}

} // namespace qz::parsers::spirometer
