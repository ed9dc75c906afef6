// The in-house laboratory system's CSV exports: a header line, then one line per sample with date,
// sample number, patient, remark, three comment columns and pairs of item name and value. Each
// sample becomes a result file; item names are looked up in the built-in vocabulary, qualitative
// values and comments are translated through the site's two option tables.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/StartTables.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qz::parsers::folderimport {

namespace {

struct Item {
    std::string_view name, unit;
};

// Row n (1-based) has the item code "9000" + n*10 in three digits.
constexpr std::array<Item, 90> kItems{{
    {"UGLU", "g/dL"},        {"PRO", "mg/dL"},      {"URO", ""},           {"PH", ""},
    {"BLD", ""},             {"色調濁", ""},        {"赤血球", "/HPF"},    {"白血球", "/HPF"},
    {"扁平上皮", ""},        {"移行上皮", ""},      {"腎上皮", ""},        {"粘液糸", ""},
    {"細菌", ""},            {"硝子円柱", ""},      {"塩類", ""},          {"移行の下", ""},
    {"移行の下左", ""},      {"円柱名結晶", ""},    {"円柱結数字", ""},    {"2円柱結晶", ""},
    {"2円柱結数", ""},       {"赤血球の横", ""},    {"白血球の横", ""},    {"扁平の横", ""},
    {"細菌横", ""},          {"TP", "g/dL"},        {"ALB", "%"},          {"BUN", "mg/dL"},
    {"CRE", "mg/dL"},        {"UA", "mg/dL"},       {"LDL-C", "mg/dL"},    {"HDL", "mg/dL"},
    {"TG", "mg/dL"},         {"T-BiL", "mg/dL"},    {"GOT", "U/L"},        {"GPT", "U/L"},
    {"ALP", "U/L"},          {"LDH", "U/L"},        {"ChE", "IU/L"},       {"γ-GTP", "U/L"},
    {"AMY", "U/L"},          {"P-AMY", "U/L"},      {"LIPA", "U/L"},       {"Na", "mEq/L"},
    {"K", "mEq/L"},          {"Cl", "mEq/L"},       {"GLU", "mg/dL"},      {"PT", "%"},
    {"PT-INR", ""},          {"D-D", "μg/mL"},      {"Fe", "μg/dL"},       {"WBC", "/μL"},
    {"RBC", "万/μL"},        {"Hgb", "g/dL"},       {"Hct", "%"},          {"MCV", "fL"},
    {"MCH", "pg"},           {"MCHC", "%"},         {"PLT", "万/μL"},      {"CRP", "mg/dL"},
    {"BASO", "%"},           {"EO", "%"},           {"NEUT", "%"},         {"LYMPH", "%"},
    {"MONO", "%"},           {"T-cho", "mg/dL"},    {"CK", "U/L"},         {"コメント１", ""},
    {"コメント２", ""},      {"コメント３", ""},    {"乳び", ""},          {"黄疸", ""},
    {"溶血", ""},            {"尿中TP/CRE", ""},    {"尿中TP", ""},        {"尿CRE", ""},
    {"EDTA凝集", ""},        {"Atypical_L", ""},    {"PLT_Clumps", ""},    {"NRBC", ""},
    {"Immature_G", ""},      {"blasts?", ""},       {"abn_Lympho", ""},    {"メモ1", ""},
    {"メモ2", ""},           {"円柱名", ""},        {"円柱名2", ""},       {"塩類結晶名", ""},
    {"尿細管上皮", ""},      {"ｸﾚｱﾁﾆﾝｷﾅ", ""},
}};

std::string ItemCode(std::size_t n)
{
    std::string digits = std::to_string(n * 10);
    return "9000" + std::string(3 - digits.size(), '0') + digits;
}

// The qualitative rows, whose values go through the value map.
bool Qualitative(std::size_t n) { return n <= 25 || (n >= 84 && n <= 89); }

// 0 when the vocabulary does not hold the name.
std::size_t FindItem(std::string_view name)
{
    const std::string wanted = Upper(name);
    for (std::size_t n = 1; n <= kItems.size(); ++n)
        if (Upper(kItems[n - 1].name) == wanted)
            return n;
    return 0;
}

// The comment columns: column, vocabulary row, kind of the comment map that serves it.
struct CommentColumn {
    std::size_t column, row;
    std::string_view kind;
};
constexpr CommentColumn kComments[] = {{9, 70, "2"}, {10, 69, "3"}, {11, 68, "1"}};

// Column 11's comment marks a repeated in-house round: the time it sets and the carrier's value.
struct Round {
    std::string_view comment, hm, carrier;
};
constexpr Round kRounds[] = {{"0.20", "020001", "(院内2)"}, {"0.23", "030001", "(院内3)"}, {"0.24", "040001", "(院内4)"}};

class SampleLine {
public:
    explicit SampleLine(ParseRun& run) : run_(run), l_(run.line) {}

    void Read(const std::string& text)
    {
        // Every sample starts from the start values: a short line takes nothing of the one before.
        run_.Defaults();
        l_.More = {""};
        l_.KensaHm = "000000";
        // The marks are looked for once the quotes are gone: a quoted column may split one.
        const std::string unquoted = RemoveAll(text, "\"");
        for (auto [mark, hm] : {std::pair{"ERCP 2h後", "020000"}, {"ERCP4h後", "040000"}, {"ERCP6h後", "060000"}})
            if (unquoted.find(mark) != std::string::npos)
                l_.KensaHm = hm;
        const CsvColumns cols(text);
        run_.OpenResultFile();
        l_.KensaYmd = cols.At(0);
        if (cols.Has(1))
            l_.KentaiNo = SampleNo6(cols.At(1));
        if (cols.Has(3))
            l_.KanjyaId = NormalPatientId(cols.At(3));
        l_.More[0] = NoBlanks(cols.At(4));
        for (const CommentColumn& comment : kComments)
            Comment(comment, cols.At(comment.column));
        bool carrierDone = false;
        for (std::size_t m = 12; m < cols.c.size(); m += 2)
            Pair(cols.At(m), cols.At(m + 1), carrierDone);
    }

private:
    void Comment(const CommentColumn& comment, const std::string& column)
    {
        l_.KensaCd = ItemCode(comment.row);
        l_.KensaName = std::string(kItems[comment.row - 1].name);
        l_.Tani.clear();
        l_.KensaDt = Trim(column);
        if (l_.KensaDt.empty())
            return;
        for (const auto& row : run_.Ctx().Tables().option9000_2.Rows()) {
            if (row.size() >= 2 && row[0] == comment.kind && row[1] == l_.KensaDt) {
                l_.KensaDt = FullWidthSigns(row.size() >= 3 ? row[2] : std::string());
                l_.IjyoFlg.clear();
                l_.KijyunFrom.clear();
                l_.KijyunTo.clear();
                run_.WriteItem();
                break;
            }
        }
        if (comment.column == 11) {
            for (const Round& round : kRounds)
                if (l_.KensaDt == round.comment)
                    l_.KensaHm = std::string(round.hm);
        }
    }

    void Pair(const std::string& nameColumn, const std::string& valueColumn, bool& carrierDone)
    {
        const std::string name = Trim(nameColumn);
        const std::size_t n = FindItem(name);
        l_.KensaName = n ? std::string(kItems[n - 1].name) : name;
        l_.KensaCd = n ? ItemCode(n) : "0";
        l_.Tani = n ? std::string(kItems[n - 1].unit) : std::string();
        l_.KensaDt = Trim(valueColumn);
        if (l_.KensaDt.empty())
            return;
        if (n && Qualitative(n)) {
            const capture::SettingsTable& values = run_.Ctx().Tables().option9000;
            if (int row = values.FindRow(1, l_.KensaDt))
                l_.KensaDt = values.Cell(row, 2);
        }
        l_.IjyoFlg.clear();
        l_.KijyunFrom.clear();
        l_.KijyunTo.clear();
        if (!carrierDone) {
            CurrentLine carrier = l_;
            carrier.KensaCd = "000000000014";
            carrier.KensaName = "院内";
            carrier.Option.clear();
            carrier.KensaDt = "(院内)";
            for (const Round& round : kRounds)
                if (l_.KensaHm == round.hm)
                    carrier.KensaDt = std::string(round.carrier);
            carrier.Tani.clear();
            WriteOther(run_, carrier);
            carrierDone = true;
        }
        l_.KensaDt = ItemValue(l_.KensaDt);
        if (l_.KensaCd == "9000600" && l_.KensaDt == "999999.0")
            l_.KensaDt = "32以上";
        if (l_.KensaName == "D-D" && (l_.KensaDt == "4.10" || l_.KensaDt == "4.1"))
            l_.KensaDt = "4以上";
        run_.WriteItem();
    }

    ParseRun& run_;
    CurrentLine& l_;
};

} // namespace

void InnaiCsvEdit(ParseRun& run)
{
    SampleLine sample(run);
    // The first line of a file names the columns.
    // A name at the end of a line without its value column cannot say what was measured (a blank
    // column after the last pair names nothing and is let be).
    const auto cutPair = [](const std::string& text) {
        const CsvColumns cols(text);
        const std::size_t n = cols.c.size();
        return n > 12 && n % 2 == 1 && !Trim(cols.At(n - 1)).empty() ? std::string("項目名の値なし") : std::string();
    };
    // The header names the columns; a sample line opens with its date (eight digits, or with "/" or
    // "-" between its parts) and its sample number. A file whose first line is one has lost its
    // header (the rest of a copy cut after its first part went), and the line is a sample.
    const auto isSample = [](const std::string& text) {
        const CsvColumns cols(text);
        const std::string date = RemoveAll(RemoveAll(Trim(cols.At(0)), "/"), "-");
        return cols.c.size() > 3 && date.size() == 8 && std::all_of(date.begin(), date.end(), ::isdigit) &&
               !Trim(cols.At(1)).empty();
    };
    SampleLinePass(run, 1, [&](const std::string& text) { sample.Read(text); }, cutPair, isSample);
}

} // namespace qz::parsers::folderimport
