#include "capture/parsers/vitals/TmBloodPressure.h"

#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/VitalsParsers.h"

namespace qz::parsers::vitals {

namespace {

enum class Kind { BP, RA, RB, RI, Unknown };

constexpr TmItem kItems[] = {
    {"収縮期血圧", "mmHg"}, {"平均血圧", "mmHg"}, {"拡張期血圧", "mmHg"}, {"脈拍数", ""},
    {"加圧値", "mmHg"},     {"最大脈振幅", ""},   {"最大圧力", "mmHg"},   {"不規則脈数", ""},
    {"体動", ""},           {"腕周", "cm"},       {"身長", "cm"},         {"座高", "cm"},
    {"体重", "kg"},         {"BMI", ""},
};

constexpr TmField kBpFields[] = {{1, 35, 3, 0}, {3, 38, 3, 0}, {4, 41, 3, 0}};
constexpr TmField kRiFields[] = {{1, 49, 3, 0}, {3, 53, 3, 0}, {4, 57, 3, 0}};
constexpr TmField kRaFields[] = {
    {1, 34, 4, 'S'},  {2, 39, 4, 'M'},  {3, 44, 4, 'D'},  {4, 49, 4, 'P'},   {5, 54, 3, 'I'},
    {6, 58, 4, 'L'},  {7, 63, 4, 'p'},  {8, 68, 3, 'i'},  {9, 72, 2, 'm'},   {10, 86, 3, 'l'},
    {11, 108, 6, 'h'}, {12, 115, 6, 's'}, {13, 122, 7, 'w'}, {14, 146, 6, 'b'},
};
constexpr std::size_t kRbFieldCount = 6;

constexpr TmError kErrors[] = {
    {"E11", "(E11)昇圧時間が４０秒を越えた"},
    {"E12", "(E12)加圧中、圧力が３０mmg以上の時で、昇圧速度が3mmHg/sec未満の状態が8秒間続いたとき"},
    {"E21", "(E21)排気速度が１mmHg/sec以下"},
    {"E22", "(E22)加圧直後、４秒以内に５０mmHg以上の圧力降下があったとき"},
    {"E41", "(E41)脈を１５０拍以上検出した"},
    {"E42", "(E42)加圧不足"},
    {"E43", "(E43)信頼性のある脈が６拍以下"},
    {"E44", "(E44)体動あり"},
    {"E45", "(E45)最低血圧が決定出来ない"},
    {"E46", "(E46)平均血圧が決定出来ない"},
    {"E48", "(E48)最高血圧が決定出来ない"},
    {"E61", "(E61)脈拍数が計算出来ない"},
    {"E63", "(E63)血圧は決定したが値が不適当"},
};

// The MPV-5500: nineteen tagged fields from column 34, each one column behind the last, with the
// patient ID of RA records (91-106) between the arm girth and the height.
constexpr TmItem kMpvItems[] = {
    {"収縮期血圧", "mmHg"}, {"平均血圧", "mmHg"}, {"拡張期血圧", "mmHg"}, {"脈拍数", ""},
    {"加圧値", "mmHg"},     {"最大脈振幅", ""},   {"最大圧力", "mmHg"},   {"不規則脈数", ""},
    {"体動", ""},           {"RT", ""},           {"測定時間", ""},       {"SW", ""},
    {"腕周", "cm"},         {"身長", "cm"},       {"座高", "cm"},         {"体重", "kg"},
    {"風袋値", "g"},        {"プリセット風袋値", "g"}, {"BMI", ""},
};
constexpr TmField kMpvFields[] = {
    {1, 34, 4, 'S'},   {2, 39, 4, 'M'},   {3, 44, 4, 'D'},   {4, 49, 4, 'P'},   {5, 54, 3, 'I'},
    {6, 58, 4, 'L'},   {7, 63, 4, 'p'},   {8, 68, 3, 'i'},   {9, 72, 2, 'm'},   {10, 75, 2, 'r'},
    {11, 78, 4, 't'},  {12, 83, 2, 'c'},  {13, 86, 3, 'l'},  {14, 108, 6, 'h'}, {15, 115, 6, 's'},
    {16, 122, 7, 'w'}, {17, 130, 7, 'f'}, {18, 138, 7, 'e'}, {19, 146, 6, 'b'},
};
constexpr TmError kMpvErrors[] = {
    {"E11", "(E11)加圧ができません。"},
    {"E12", "(E12)加圧が規定時間以内に終わりません。"},
    {"E13", "(E13)加圧速度が速すぎます。"},
    {"E21", "(E21)排気速度が遅すぎます。"},
    {"E22", "(E22)排気速度が速すぎます。"},
    {"E23", "(E23)過加圧を検出しました。"},
    {"E24", "(E24)測定時間オーバーです。"},
    {"E42", "(E42)加圧不足です。"},
    {"E43", "(E43)脈が得られません。"},
    {"E44", "(E44)体動あり"},
    {"E45", "(E45)最低血圧が決定出来ません。"},
    {"E46", "(E46)平均血圧が決定出来ません。"},
    {"E48", "(E48)最高血圧が決定出来ません。"},
    {"E61", "(E61)脈拍数が計算出来ません。"},
    {"E63", "(E63)血圧値が不適当です。"},
};

std::string ErrorTextIn(std::span<const TmError> errors, std::string_view code)
{
    for (const TmError& e : errors)
        if (code == e.code)
            return e.text;
    return {};
}

Kind KindOf(const Columns& c, const TmModel& model)
{
    if (model.onlyBp)
        return Kind::BP;
    if (model.bpRecord && c.Mid(7, 2) == "BP")
        return Kind::BP;
    const std::string mark = c.Mid(25, 2);
    if (model.raRecord && mark == "RA")
        return Kind::RA;
    if (mark == "RB")
        return Kind::RB;
    if (mark == "RI")
        return Kind::RI;
    return Kind::Unknown;
}

// The value of a field, or nothing when a tagged field lacks its tag.
bool FieldValue(const Columns& c, const TmField& f, bool movementText, std::string& value)
{
    std::string cut = c.Mid(f.col, f.width);
    if (f.tag != 0) {
        if (cut.empty() || cut[0] != f.tag)
            return false;
        cut = RemoveAll(cut, std::string(1, f.tag));
        if (f.tag == 'm' && movementText) {
            const std::string flag = Trim(cut);
            if (flag == "0")
                cut = "体動検出なし";
            else if (flag == "1")
                cut = "体動検出あり";
            else
                return false;
        }
    }
    value = Trim(cut);
    return true;
}

} // namespace

std::string TmErrorText(std::string_view code) { return ErrorTextIn(kErrors, code); }

void TmBloodPressureEdit(ParseRun& run, const TmModel& model)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    const Columns c(record);
    if (c.Len() < 10) {
        run.LogLine("データ<10(Warning) -- ");
        return;
    }
    run.OpenResultFile();
    const Kind kind = KindOf(c, model);
    if (kind == Kind::Unknown) {
        run.WriteErrorLine("未対応のフォーマットです。Rec=" + record);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const std::string error = kind == Kind::RI   ? ErrorTextIn(model.errors, c.Mid(45, 3))
                              : kind == Kind::BP ? std::string()
                                                 : ErrorTextIn(model.errors, c.Mid(30, 3));
    if (!error.empty()) {
        run.WriteErrorLine(error);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    run.Defaults();
    const std::size_t dateCol = kind == Kind::BP ? 25 : 14;
    run.line.KensaYmd = "20" + c.Mid(dateCol, 6);
    run.line.KensaHm = c.Mid(dateCol + 6, 4) + "00";
    std::string id = "0";
    if (kind == Kind::BP)
        id = c.Mid(9, 16);
    else if (kind == Kind::RI)
        id = c.Mid(28, 16);
    else if (kind == Kind::RA)
        id = c.Mid(91, 16);
    run.SetPatientId(id);
    run.line.KanjyaId = NormalPatientId(run.line.KanjyaId);

    std::span<const TmField> fields = model.raFields;
    if (kind == Kind::BP)
        fields = model.bpFields;
    else if (kind == Kind::RI)
        fields = kRiFields;
    else if (kind == Kind::RB)
        fields = fields.first(kRbFieldCount);
    CellOpts opts;
    opts.readFlag = false;
    opts.skipBlank = true;
    for (const TmField& f : fields) {
        std::string value;
        if (!FieldValue(c, f, model.movementText, value))
            continue;
        const TmItem& item = model.items[f.item - 1];
        const std::string code = run.Code() + (f.item < 10 ? "0" : "") + std::to_string(f.item * 10);
        EmitCell(run, ItemDef{code.c_str(), item.name, item.unit}, value, {}, opts);
    }
    run.HandOver(model.empty);
}

void TM2655Edit(ParseRun& run) { TmBloodPressureEdit(run, {true, false, kItems, kRaFields, kErrors, true, kBpFields}); }
void TM2657Edit(ParseRun& run) { TmBloodPressureEdit(run, {false, true, kItems, kRaFields, kErrors, true, kBpFields}); }
void MPV5500Edit(ParseRun& run) { TmBloodPressureEdit(run, {false, true, kMpvItems, kMpvFields, kMpvErrors, false, {}}); }

// The TM-2571 family in stream mode 3: every record is a measurement in the BP record's columns
// with three items; a record that gave no line leaves no file.
void TM2571Edit(ParseRun& run)
{
    static constexpr TmItem kTm2571Items[] = {{"収縮期血圧", "mmHg"}, {"拡張期血圧", "mmHg"}, {"脈拍数", ""}};
    static constexpr TmField kTm2571Fields[] = {{1, 35, 3, 0}, {2, 38, 3, 0}, {3, 41, 3, 0}};
    TmBloodPressureEdit(run, {true, false, kTm2571Items, {}, kErrors, false, kTm2571Fields, true, EmptyFile::Delete});
}

} // namespace qz::parsers::vitals
