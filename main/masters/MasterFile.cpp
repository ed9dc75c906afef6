/*
 * Builds the descriptions of the editable settings files: fields, list columns, input check and
 * texts, all held as data. Each builder starts from Base and adds the rest. A field's position in
 * `fields` is the index that Values, the Enter chain and CheckFailure use, while its `column`
 * names the table cell, so the two numberings must be kept apart. The accessors at the end build a
 * description on its first request and hand out the same object from then on. KomokuFile picks
 * among the item tables by instrument code.
 */
#include "main/masters/MasterFile.h"

#include "main/foundation/CodeNames.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <array>
#include <cstdlib>

namespace qz::masters {
namespace {

// A field holding only what TrimView strips counts as not filled in, so blanks alone do not
// satisfy a required field.
bool Blank(std::string_view s) { return TrimView(s).empty(); }

// `field` is the position in MasterFile::fields and not the table column: the instrument code of
// the reference ranges is field 7 but column 9.
std::optional<CheckFailure> Fail(std::string message, int field)
{
    return CheckFailure{std::move(message), field};
}

// Field builders: a text box (optionally starting a new line of the window) and a choice list.
Field Text(std::string_view name, std::string_view label, int column, int maxLength = 0, bool newLine = false)
{
    Field f;
    // Name and label are kept as views, so callers must pass text that outlives the MasterFile,
    // such as string literals.
    f.name = name;
    f.label = label;
    f.column = column;
    f.maxLength = maxLength;
    f.breakBefore = newLine;
    return f;
}

Field Choice(std::string_view name, std::string_view label, int column, std::vector<ChoiceItem> choices,
             std::string_view noChoice, bool newLine = false)
{
    Field f = Text(name, label, column, 0, newLine);
    f.kind = FieldKind::Choice;
    f.choices = std::move(choices);
    // This code is stored when the combo has no entry chosen. It is separate from the first entry,
    // which a clear selects.
    f.noChoiceCode = noChoice;
    return f;
}

Field ReadOnly(Field f)
{
    f.kind = FieldKind::ReadOnly;
    return f;
}

// The choices of a manual-entry item: blanks on the window, "_" in the table.
Field Sentaku()
{
    Field f = Text("TxtSentaku", "選択項目", 3);
    // The window's "A B" is the table's "A_B". The list column of the manual-entry file turns it
    // back for display.
    f.spacesAsUnderscore = true;
    f.note = "※項目の区切はスペースで区切って下さい。";
    return f;
}

// Plain column text.
ListColumn Col(std::string_view header, int width, int column)
{
    // The lambda holds just the column number and gets table and row at each call, so it stays
    // valid when the editor's table is replaced or grows.
    return {header, width, [column](const SettingsTable& t, int row) { return t.Cell(row, column); }};
}

// The text of a code through NameEdit of `kind`.
ListColumn NamedCol(std::string_view header, int width, int column, std::string_view kind)
{
    // `kind` is captured as a view and read whenever a cell is drawn up, so it has to be a literal
    // or equally long-lived.
    return {header, width, [column, kind](const SettingsTable& t, int row) {
                std::string name;
                NameEdit(t.Cell(row, column), name, kind);
                return name;
            }};
}

// Bounds are compared by value, since as text "10" would sort before "9". The conversion to
// half-width comes first so that a full-width number yields its value too.
double NumberValue(std::string_view text) { return qz::CStrtod(Trim(HalfWidthNumber(text)).c_str()); }

// One sex's range (steps a to j); `sex` is "男性" or "女性".
std::optional<CheckFailure> RangeCheck(const Values& v, int from, int to, std::string_view sex)
{
    const std::string name = "基準値(" + std::string(sex) + ")";
    const std::string& f = v[static_cast<size_t>(from)];
    const std::string& t = v[static_cast<size_t>(to)];
    // Evaluated only where it is called, after both bounds have passed NumberLike. The comparison
    // is strict, so equal bounds such as 5 and 5 are accepted.
    auto less = [&] { return NumberValue(t) < NumberValue(f); };
    // Two blank bounds mean no range and pass both blocks. With From "5" and To blank, this block
    // reports the missing To. From "10" with a full-width 5 as To gets the range message here,
    // before the width of To is looked at.
    if (!Blank(f)) {
        if (!NumberLike(f)) return Fail(name + "を数値で指定してください(From)。", from);
        if (Blank(t)) return Fail(name + "を指定してください(To)。", to);
        if (!NumberLike(t)) return Fail(name + "を数値で指定してください(To)。", to);
        if (ZenkakuCheck(f)) return Fail(name + "は半角で指定してください(From)。", from);
        if (less()) return Fail(name + "をFR～Toで指定してください。", from);
    }
    // With From blank and To "10" the first block is skipped and the missing From is reported
    // here. When the first block ran and passed, the half-width test of To is the one condition
    // below that is still open.
    if (!Blank(t)) {
        if (!NumberLike(t)) return Fail(name + "を数値で指定してください(To)。", to);
        if (Blank(f)) return Fail(name + "を指定してください(From)。", from);
        if (!NumberLike(f)) return Fail(name + "を数値で指定してください(From)。", from);
        if (ZenkakuCheck(t)) return Fail(name + "は半角で指定してください(To)。", to);
        if (less()) return Fail(name + "をFR～Toで指定してください。", from);
    }
    return std::nullopt;
}

// The frame's part of a file: window and container captions, window size, loader rule, header.
MasterFile Base(std::string caption, std::string_view container, int width, int height, const TableRule& rule,
                std::string_view header)
{
    MasterFile m;
    // The caption is an owned string because the item tables compose theirs from a model name.
    // Container and header stay views and need text that outlives the object.
    m.caption = std::move(caption);
    m.container = container;
    m.widthTwips = width;
    m.heightTwips = height;
    m.rule = rule;
    m.header = header;
    // The editor's limit follows the loader's maximum unless a builder sets another one
    // afterwards, as the manual-entry file does.
    m.rowLimit = rule.maxRows;
    return m;
}

// The first of the fields that is blank, with its message.
std::optional<CheckFailure> FirstBlank(const Values& v, std::initializer_list<std::pair<int, const char*>> required)
{
    // The order of the list is the order of reporting: with code and name both blank, the user
    // sees the message for the code alone.
    for (const auto& [field, message] : required)
        if (Blank(v[static_cast<size_t>(field)])) return CheckFailure{message, field};
    return std::nullopt;
}

constexpr const char* kCodeMissing = "検査コードを入力してください。";
constexpr const char* kNameMissing = "検査名を入力してください。";

// Indices of the fields of the reference-range window, in its three lines: code and names; the
// men's range with its judgement, the multiplier and the instrument; the women's range with its
// judgement, the output switch and the unit.
enum KijyunField { KCode, KName, KNameC, KManFrom, KManTo, KJudgeM, KBairitu, KCodeG, KWomanFrom, KWomanTo, KJudgeW, KOut, KTani };

MasterFile MakeKijyun()
{
    const std::vector<ChoiceItem> judge{{"", ""}, {"未満", "L"}, {"以下", "E"}, {"以上", "U"}};
    // The header names 16 columns, 0 to 15. The fields below edit columns 0 to 12; the last three
    // have no field in this window.
    MasterFile m = Base("基準値設定", "基準値情報入力", 13515, 10770, table_rules::Kijyun(),
                        "'検査コード,検査名,基準値(男性)From,基準値(男性)To,基準値(女性)From,基準値(女性)To,変更検査名,倍率,"
                        "出力,該当検査,単位,基準値判定(男性),基準値判定(女性),変更検査コード(特殊),変換検査コード(BML用),"
                        "出力フォーマット");
    m.list = "LViewKijyun";
    m.fourDigitNumbers = false;
    m.numberWidthTwips = 500;
    // The order must match KijyunField, because the check, the Enter chain and selectOnEnter
    // address fields through that enum. The number after the label is the table column: KNameC is
    // field 2 and edits column 6. A field inserted here needs its enum entry at the same place.
    m.fields = {
        Text("TxtKensacd", "検査ｺｰﾄﾞ", 0, 50),
        Text("TxtKensaName", "検査名", 1),
        Text("TxtKensaNameC", "変更検査名", 6),
        Text("TxtKijyunManFrom", "基準値(男性)", 2, 10, true),
        Text("TxtKijyunManTo", "～", 3, 10),
        Choice("comboKijyunM", "", 11, judge, ""),
        Choice("comboBairitu", "倍率", 7,
               {{"なし", "0"}, {"10倍", "1"}, {"100倍", "2"}, {"1000倍", "3"}, {"1/10", "4"}, {"1/100", "5"},
                {"1/1000", "6"}, {"1倍", "7"}, {"26倍", "8"}, {"0.18倍", "9"}, {"2.90倍", "10"}},
               "0"),
        Text("TxtKensacdG", "該当検査", 9, 4),
        Text("TxtKijyunWomanFrom", "基準値(女性)", 4, 10, true),
        Text("TxtKijyunWomanTo", "～", 5, 10),
        Choice("comboKijyunW", "", 12, judge, ""),
        Choice("comboOut", "出力", 8, {{"する", "0"}, {"しない", "1"}}, "0"),
        Text("TxtTani", "単位", 10, 20),
    };
    // Enter from the women's upper bound moves to the instrument code as it stands.
    m.fields[KCodeG].selectOnEnter = false;
    // The four choice lists are left out of the chain. From the women's upper bound it goes back
    // up to the instrument code on the men's line, then down to the unit.
    m.enterChain = {KCode, KName, KNameC, KManFrom, KManTo, KWomanFrom, KWomanTo, KCodeG, KTani};
    m.enterOnUpdate = true;
    // Bounds 3.5 and 5.0 show as "3.5～5.0"; a row without bounds shows the bare "～". The column
    // numbers are captured by value because the lambda outlives this function.
    auto range = [](std::string_view header, int from, int to) {
        return ListColumn{header, 1500, [from, to](const SettingsTable& t, int row) {
                              return t.Cell(row, from) + "～" + t.Cell(row, to);
                          }};
    };
    // The two columns headed by a blank show the judgement's stored letter, such as "L", while
    // multiplier and output go through NameEdit and show a text.
    m.columns = {Col("検査ｺｰﾄﾞ", 1200, 0), Col("検査名", 1300, 1), range("基準値(男性)", 2, 3), Col(" ", 500, 11),
                 range("基準値(女性)", 4, 5), Col(" ", 500, 12), Col("変更検査名", 2000, 6),
                 NamedCol("倍率", 900, 7, "2"), NamedCol("出力", 800, 8, "3"), Col("該当", 700, 9),
                 Col("単位", 1000, 10)};
    // Required fields come first, then the men's and the women's range, then the instrument code,
    // so the focus goes to the first fault in that order.
    m.check = [](const Values& v, const CheckEnv&) -> std::optional<CheckFailure> {
        if (auto f = FirstBlank(v, {{KCode, kCodeMissing}, {KName, kNameMissing}})) return f;
        if (auto f = RangeCheck(v, KManFrom, KManTo, "男性")) return f;
        if (auto f = RangeCheck(v, KWomanFrom, KWomanTo, "女性")) return f;
        const std::string& g = v[KCodeG];
        // The instrument code is optional, so a blank one ends the check successfully.
        if (Blank(g)) return std::nullopt;
        // NumberLike lets full-width digits through on purpose: a full-width 1234 then gets the
        // half-width message of the next test and not "not a number". "123" passes both and is
        // stopped by the length test.
        if (!NumberLike(g)) return Fail("該当検査を数値で指定してください。", KCodeG);
        if (ZenkakuCheck(g)) return Fail("該当検査は半角数字で指定してください。", KCodeG);
        if (Len(g) != 4) return Fail("該当検査は４桁半角数字で指定してください。", KCodeG);
        return std::nullopt;
    };
    m.programTitle = true;
    m.updatedText = "基準値データ更新しました。";
    m.deletedText = "基準値データ削除しました。";
    // A pointer to member, so the form can read and replace this table in any SettingsTables
    // object without knowing the file.
    m.programTable = &SettingsTables::KijyunData;
    m.extra = MasterFile::Extra::InitialData;
    return m;
}

MasterFile MakeHenkan()
{
    // Field positions and table columns are the same numbers, 0 to 4, in this file, so the bare
    // indices below serve for both.
    MasterFile m = Base("検査値変換", "検査値変換情報入力", 13530, 9660, table_rules::Henkan(),
                        "'検査コード,検査名,変換前,変換後,変換方法");
    m.list = "LViewHenkan";
    m.trailingComma = true;
    m.fields = {
        Text("TxtKensacd", "検査ｺｰﾄﾞ", 0, 50),
        Text("TxtKensaName", "検査名", 1),
        Text("TxtHenkanMae", "変更前データ", 2, 10, true),
        Text("TxtHenkanAto", "変更後データ", 3, 10),
        Choice("comboHenkan", "変換方法", 4, {{"全部一致", "0"}, {"部分一致", "1"}}, "0"),
    };
    m.enterChain = {0, 1, 2, 3};
    // Enter in field 3 therefore gets no action from the chain, and the focus does not jump to the
    // update button.
    m.lastEnterToUpdate = false;
    m.columns = {Col("検査ｺｰﾄﾞ", 2500, 0), Col("検査名", 2500, 1), Col("変換前", 2000, 2), Col("変換後", 2000, 3),
                 NamedCol("変換方法", 2500, 4, "4")};
    m.check = [](const Values& v, const CheckEnv&) -> std::optional<CheckFailure> {
        if (auto f = FirstBlank(v, {{0, kCodeMissing}, {1, kNameMissing}})) return f;
        // One side may be blank, for example to turn a value into nothing. Only a pair with both
        // sides blank is refused.
        if (Blank(v[2]) && Blank(v[3])) return Fail("変換前後を入力してください。", 2);
        return std::nullopt;
    };
    m.programTitle = true;
    m.updatedText = "変換データ更新しました。";
    m.deletedText = "変換データ削除しました。";
    m.programTable = &SettingsTables::HenkanData;
    m.colouredButtons = true;
    return m;
}

MasterFile MakeEntry()
{
    MasterFile m = Base("手入力項目入力", "手入力項目情報入力", 13530, 9660, table_rules::Entry(), "'検査コード,検査名");
    m.list = "LViewEntry";
    // The manual-entry windows use the first 80 rows; the loader keeps no more.
    m.rowLimit = table_rules::Entry().countCap;
    // The pull-down's first entry has the code "", which is what a cleared field yields. The "1"
    // applies when the combo has no entry chosen at all.
    m.fields = {
        Text("TxtKensacd", "検査ｺｰﾄﾞ", 0, 50),
        Text("TxtKensaName", "検査名", 1),
        Choice("comboEntry", "プルダウン選択", 2, {{"", ""}, {"行わない", "1"}, {"行う", "2"}}, "1", true),
        Sentaku(),
    };
    m.enterChain = {0, 1};
    // The pull-down starts a second line of fields, but the update button stays at the end of the
    // first, beside code and name.
    m.updateLine = 0;
    m.columns = {Col("検査ｺｰﾄﾞ", 2500, 0), Col("検査名", 2500, 1),
                 {"ﾌﾟﾙﾀﾞｳﾝ", 1000, [](const SettingsTable& t, int row) {
                      // Just the code "2" is spelled out; "1", an empty cell and any other code
                      // show as a blank.
                      return t.Cell(row, 2) == "2" ? std::string("行う") : std::string(" ");
                  }},
                 {"選択項目", 5400, [](const SettingsTable& t, int row) { return ReplaceAll(t.Cell(row, 3), "_", " "); }}};
    m.check = [](const Values& v, const CheckEnv&) -> std::optional<CheckFailure> {
        if (auto f = FirstBlank(v, {{0, kCodeMissing}, {1, kNameMissing}})) return f;
        // The choices are required only with the pull-down switched on ("2"). With it off, text in
        // the choices field is accepted as it is.
        if (v[2] == "2" && Blank(v[3])) return Fail("選択項目を入力してください。", 3);
        return std::nullopt;
    };
    m.programTitle = true;
    m.updatedText = "変換データ更新しました。";
    m.deletedText = "手入力データを削除しました。";
    m.programTable = &SettingsTables::EntryData;
    m.colouredButtons = true;
    m.loadedBySection = "User";
    m.loadedByKey = "Entry";
    return m;
}

TableRule ItemRule(std::string_view fileName)
{
    TableRule r;
    r.fileName = fileName;
    // The stored columns are 1 to 4: instrument code, test code, name and the code on the
    // QZ_Varnet side. Column 0 is not part of the line.
    r.firstColumn = 1;
    r.fields = 4;
    r.missing = MissingFile::ZeroCount;
    r.maxRows = 1000;
    return r;
}

MasterFile MakeKomoku(std::string_view code, std::string_view fileName, std::string_view model)
{
    // Column 1, the instrument code, has no field. It is set through fixedCells and filtered by
    // `listed`, so the three fields edit columns 2 to 4.
    MasterFile m = Base("検査項目設定 " + std::string(model), "検査項目情報入力", 13530, 9660, ItemRule(fileName),
                        "'検査機器コード,検査コード,検査名,検査コード(QZ_Varnet)");
    m.list = "LViewKomoku";
    m.numberWidthTwips = 2000;
    m.fields = {
        Text("TxtKensacd", "検査コード", 2, 50),
        Text("TxtKensaName", "検査名", 3),
        Text("TxtKensacdComm", "検査コード", 4, 50),
    };
    // Two fields carry the same label; the second line tells them apart on the window and in
    // messages built with FieldLabel.
    m.fields[2].subLabel = "(QZ_Varnet側)";
    m.enterChain = {0, 1, 2};
    m.columns = {Col("検査ｺｰﾄﾞ", 3000, 2), Col("検査名", 4450, 3), Col("検査ｺｰﾄﾞ(QZ_Varnet側)", 3000, 4)};
    m.check = [](const Values& v, const CheckEnv&) {
        return FirstBlank(v, {{0, kCodeMissing}, {1, kNameMissing}, {2, "検査コード(QZ_Varnet)を入力してください。"}});
    };
    m.updatedText = "検査項目データ更新しました。";
    m.deletedText = "検査項目データ削除しました。";
    // An owned copy, because the filter below is called long after the view passed in may have
    // ended.
    std::string kiki(code);
    m.listed = [kiki](const SettingsTable& t, int row) { return t.Cell(row, 1) == kiki; };
    // Lines of another instrument code (made by hand) are kept; empty lines are not written back.
    m.keepOnSave = [](const SettingsTable& t, int row) {
        // One filled cell among the four stored ones is enough to keep a row, so a line with
        // nothing but a name survives the save.
        for (int c = 1; c <= 4; ++c)
            if (!t.Cell(row, c).empty()) return true;
        return false;
    };
    // Without this a row added in the window would have an empty column 1 and fail the `listed`
    // filter, so it would vanish from the list.
    m.fixedCells = {{1, kiki}};
    return m;
}

MasterFile MakeGlu()
{
    MasterFile m = Base("血糖振分対象項目入力", "血糖振分対象項目入力", 13530, 9660, table_rules::Glu(), "'検査コード,検査名");
    m.list = "LViewEntry";
    m.numberWidthTwips = 1200;
    m.fields = {Text("TxtKensacd", "検査ｺｰﾄﾞ", 0, 50), Text("TxtKensaName", "検査名", 1)};
    m.enterChain = {0, 1};
    m.columns = {Col("検査ｺｰﾄﾞ", 1500, 0), Col("検査名", 3300, 1)};
    m.check = [](const Values& v, const CheckEnv&) { return FirstBlank(v, {{0, kCodeMissing}, {1, kNameMissing}}); };
    m.updatedText = "変換データ更新しました。";
    m.deletedText = "データを削除しました。";
    m.programTable = &SettingsTables::GluData;
    // Makes the window show the glucose categories beside the list; they are for reading only and
    // take no part in the save.
    m.extra = MasterFile::Extra::CategoryList;
    m.loadedBySection = "User";
    m.loadedByKey = "KensaGlu";
    return m;
}

MasterFile MakeOrderToshiba()
{
    MasterFile m = Base("オーダ情報入力（キャノンメディカル）", "オーダ情報入力（キャノンメディカル）", 9030, 9420,
                        table_rules::OrderToshiba(), "'検査機器コード,検査コード,検査名");
    m.list = "LViewHenkan";
    m.trailingComma = true;
    // Field i edits column i + 1, because the stored columns of this table start at 1.
    m.fields = {
        Text("TxtKensakikicd", "検査機器ｺｰﾄﾞ", 1, 50),
        Text("TxtKensacd", "検査コード", 2, 0, true),
        Text("TxtKensaName", "検査名", 3, 10, true),
    };
    m.fields[0].hint = "(QZ_Base4桁の検査機器コード）";
    m.fields[1].hint = "(電子カルテのの検査コード）";
    m.enterChain = {0, 1, 2};
    m.columns = {Col("検査機器ｺｰﾄﾞ", 2200, 1), Col("検査ｺｰﾄﾞ", 2600, 2), Col("検査名", 2300, 3)};
    m.check = [](const Values& v, const CheckEnv& env) -> std::optional<CheckFailure> {
        if (Blank(v[0])) return Fail("検査機器コード(QZ_Base側)を入力してください。", 0);
        if (Len(v[0]) != 4) return Fail("検査機器コード(QZ_Base側)は4ケタです。", 0);
        // The length test comes first, so a code of the wrong length costs no lookup. Without an
        // instrumentKnown function no code counts as known, and an update is refused.
        if (!env.instrumentKnown || !env.instrumentKnown(v[0]))
            return Fail("検査機器コード(QZ_Base側)が存在していません。", 0);
        return FirstBlank(v, {{1, "検査コード(カルテ側)を入力してください。"}, {2, kNameMissing}});
    };
    m.updatedText = "変換データ更新しました。";
    m.deletedText = "変換データ削除しました。";
    m.programTable = &SettingsTables::OrderToshibaTable;
    m.clearMessageFields = 2;
    m.loadedBySection = "TOSHIBA";
    m.loadedByKey = "Order";
    return m;
}

// The item table that the start-up writes for a slot of this code when the file is missing: the
// editor makes the same check after its save. Opening the editor writes nothing; a code no slot
// has yet gets its file from the first save, or from the start-up that follows the slot's setting.
MasterFile WithStartDefaults(MasterFile m, std::string code)
{
    // The code is captured by value, since the function is called at a save, long after this one
    // has returned.
    m.afterSave = [code](const std::filesystem::path& folder) { SettingsTables(folder).KensaKomokuCheck(code); };
    return m;
}

MasterFile MakeKomoku2380()
{
    MasterFile m = Base("検査項目設定(J-DOME)", "検査項目情報入力", 12705, 7740, table_rules::Komoku2380(),
                        "'J-DOME検査名,QZ_Base検査名");
    m.list = "LViewKomoku";
    m.numberWidthTwips = 2000;
    // The first name is read-only and can only come from a loaded row, so the window changes
    // existing rows and offers no way to type a new one.
    m.fields = {ReadOnly(Text("TxtKensaName1", "J-DOME検査名", 1, 50)), Text("TxtKensaName2", "QZ_Base検査名", 2)};
    m.enterChain = {1};
    m.columns = {Col("J-DOME検査名", 4500, 1), Col("QZ_Base検査名", 4500, 2)};
    m.check = [](const Values& v, const CheckEnv&) -> std::optional<CheckFailure> {
        // No row loaded: the message alone, the focus stays where it is.
        if (Blank(v[0])) return Fail("J-DOME検査名を入力してください。", -1);
        return FirstBlank(v, {{1, "QZ_Base検査名を入力してください。"}});
    };
    m.updatedText = "検査項目データ更新しました。";
    m.deletedText = "検査項目データ削除しました。";
    m.programTable = &SettingsTables::Komoku2380Table;
    m.clearMessageFields = 0;
    return m;
}

} // namespace

bool NumberLike(std::string_view text) { return IsNumeric(text, NumberForm::AnyWidth); }

// The two parts are joined without a break for use in a message; the window puts a line break
// between them instead.
std::string FieldLabel(const Field& f) { return std::string(f.label) + std::string(f.subLabel); }

// Blanks are replaced one for one, so two blanks in a row become "__" and not a single separator.
std::string JoinChoices(std::string_view typed) { return ReplaceAll(ReplaceAll(typed, " ", "_"), "　", "_"); }

// A function-local static is built at the first call and lives until the program ends.
// MasterEditor keeps a pointer to its MasterFile, so it relies on such a lifetime.
const MasterFile& KijyunFile() { static const MasterFile m = MakeKijyun(); return m; }
const MasterFile& HenkanFile() { static const MasterFile m = MakeHenkan(); return m; }
const MasterFile& EntryFile() { static const MasterFile m = MakeEntry(); return m; }
const MasterFile& GluFile() { static const MasterFile m = MakeGlu(); return m; }
const MasterFile& OrderToshibaFile() { static const MasterFile m = MakeOrderToshiba(); return m; }
const MasterFile& Komoku2380File() { static const MasterFile m = MakeKomoku2380(); return m; }

const MasterFile* KomokuFile(std::string_view kikiCd)
{
    // Must stay in the same order as `codes` below, which supplies the index into this array. The
    // J-DOME table is not among them; it has its own accessor.
    static const std::array<MasterFile, 5> files{
        WithStartDefaults(MakeKomoku("2360", "QZ_KENSAKOMOKU.DAT", "Biolis30i"), "2360"),
        WithStartDefaults(MakeKomoku("2990", "QZ_KENSAKOMOKU2990.DAT", "日立3100"), "2990"),
        WithStartDefaults(MakeKomoku("3000", "QZ_KENSAKOMOKU3000.DAT", "日立LABOSPECT 003"), "3000"),
        MakeKomoku("3150", "QZ_KENSAKOMOKU3150.DAT", "日本ケミファ 免疫発光測定装置 DropScreen A-1"),
        [] {
            MasterFile m = MakeKomoku("1610", "QZ_KENSAKOMOKU1610.DAT", "オーソ 免疫生化学検査 BITROS3600/5600/XT7600");
            // The capture program's own file when it finds none.
            m.writeMissing = [](const std::filesystem::path& folder) {
                const std::filesystem::path path = folder / "QZ_KENSAKOMOKU1610.DAT";
                std::error_code ec;
                // Written only when the test clearly says "not there". If the test itself fails,
                // `ec` is set and nothing is written, so a file that could not be looked at is not
                // overwritten.
                if (!std::filesystem::exists(path, ec) && !ec) WriteTableFile(path, builtin::Komoku1610File());
            };
            return m;
        }(),
    };
    static constexpr std::array<std::string_view, 5> codes{"2360", "2990", "3000", "3150", "1610"};
    // The code must match exactly, with no trimming. The pointer returned stays valid until the
    // program ends.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == kikiCd) return &files[i];
    return nullptr;
}

} // namespace qz::masters
