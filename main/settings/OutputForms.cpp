#include "main/settings/OutputForms.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace qz::settings {

namespace {

constexpr const char* kFolderTitle = "検査機器の出力フォルダを選択してください。";
constexpr const char* kDateHint = "(指定がない場合には日付+時間.txt で出力）";
constexpr const char* kFolderMissing = "出力フォルダを入力して下さい。";

OutputField Folder(std::string name, std::string section, std::string key, std::string label, int top,
                   std::string title, int group = 0)
{
    OutputField f{std::move(name), std::move(section), std::move(key), FieldKind::Folder, std::move(label), group, top};
    f.width = 4095;
    f.folderTitle = std::move(title);
    return f;
}

OutputField Text(std::string name, std::string section, std::string key, std::string label, int top,
                 int maxLength, std::string hint = "", std::string emptyShows = "")
{
    OutputField f{std::move(name), std::move(section), std::move(key), FieldKind::Text, std::move(label), 0, top};
    f.maxLength = maxLength;
    f.hint = std::move(hint);
    f.emptyShows = std::move(emptyShows);
    return f;
}

OutputField Switch(std::string name, std::string section, int group, int top)
{
    return {std::move(name), std::move(section), "Output", FieldKind::Switch, "出力する", group, top, 2175};
}

OutputCheck Need(std::string field, std::string message) { return {CheckKind::Required, std::move(field), std::move(message)}; }

OutputCheck MaxLen(std::string field, std::size_t n, std::string message)
{
    OutputCheck c{CheckKind::MaxLength, std::move(field), std::move(message)};
    c.length = n;
    return c;
}

OutputCheck Len(std::string field, std::size_t n, std::string message)
{
    OutputCheck c{CheckKind::Length, std::move(field), std::move(message)};
    c.length = n;
    return c;
}

OutputCheck OneOf(std::string field, std::vector<std::string> values, std::string message)
{
    return {CheckKind::OneOf, std::move(field), std::move(message), std::move(values)};
}

OutputCheck When(OutputCheck c, std::string field, std::string value)
{
    c.whenField = std::move(field);
    c.whenValue = std::move(value);
    return c;
}

OutputCheck Exists(std::string field, std::string message) { return {CheckKind::FolderExists, std::move(field), std::move(message)}; }

// The frame alone: the target's switch in a frame of its own above the output group, folder and
// file name, the folder required.
OutputFormRow Family(std::string name, std::string menuText, const std::string& section, const char* hint)
{
    OutputFormRow s;
    s.name = std::move(name);
    s.menuText = std::move(menuText);
    s.groups = {{"出力指定"}, {"出力切替", 360, 1560, 7455, 855}};
    OutputField file = Text("TxtFile", section, "File", "出力ファイル", 840, 0, hint ? hint : "");
    file.width = 4095;
    s.fields = {Switch("ChkOutput", section, 1, 360), Folder("TxtPath", section, "Path", "出力フォルダ", 380, kFolderTitle),
                file};
    s.checks = {Need("TxtPath", kFolderMissing)};
    return s;
}

// The boxes named hold their text as typed in the held settings; the file still gets it trimmed.
void HeldAsTyped(OutputFormRow& s, std::initializer_list<std::string_view> names)
{
    for (OutputField& f : s.fields)
        if (std::find(names.begin(), names.end(), f.name) != names.end()) f.heldAsTyped = true;
}

// A member that is the frame alone: its folder and file name are held as typed until the next
// start (the fixed-record targets hold what they wrote instead).
OutputFormRow FrameOnly(std::string name, std::string menuText, const std::string& section, const char* hint)
{
    OutputFormRow s = Family(std::move(name), std::move(menuText), section, hint);
    HeldAsTyped(s, {"TxtPath", "TxtFile"});
    return s;
}

// Outer size, container height and the update button's place, in twips.
void Size(OutputFormRow& s, int width, int height, int containerHeight, int updateLeft, int updateTop)
{
    s.width = width;
    s.height = height;
    s.containerHeight = containerHeight;
    s.updateLeft = updateLeft;
    s.updateTop = updateTop;
}

// A member with rows of its own under the file row.
void Tall(OutputFormRow& s, int width, int height, int containerHeight, int groupHeight, int updateTop)
{
    Size(s, width, height, containerHeight, 6480, updateTop);
    s.groups[0].height = groupHeight;
}

const std::vector<std::string> kZeroOne = {"0", "1"};

// A one-digit switch box: required, "0" or "1", messages named by `what`.
void ZeroOne(OutputFormRow& s, const std::string& field, const std::string& what)
{
    s.checks.push_back(Need(field, what + "を入力して下さい。"));
    s.checks.push_back(OneOf(field, kZeroOne, what + "は０、１のみです。"));
}

// The fixed-record targets: laboratory code, record kind, one switch of their own and the format.
OutputFormRow RecordTarget(std::string name, const std::string& section, const char* fileHint, OutputField third,
                            const std::string& thirdWhat, const char* formatHint)
{
    OutputFormRow s = Family(std::move(name), section, section, fileHint);
    Tall(s, 8475, 7965, 6615, 3495, 6120);
    s.fields.push_back(Text("TxtCD", section, "Kensa", "外注先コード", 1560, 6));
    s.fields.push_back(Text("TxtRecord", section, "Record", "レコード区分", 2040, 2, "(通常はA1)", "A1"));
    s.fields.back().hintWidth = 2535;
    s.fields.push_back(third);
    s.fields.push_back(Text("TxtFormat", section, "Format", "出力フォーマット", 3000, 1, formatHint, "0"));
    s.checks.insert(s.checks.end(), {
        Need("TxtCD", "外注先コードを入力して下さい。"), MaxLen("TxtCD", 6, "外注先コードは６桁までです。"),
        Need("TxtRecord", "レコード区分を入力して下さい。"), Len("TxtRecord", 2, "レコード区分は２桁です。"),
    });
    ZeroOne(s, third.name, thirdWhat);
    ZeroOne(s, "TxtFormat", "出力フォーマット");
    return s;
}

OutputFormRow Fujitsu()
{
    return RecordTarget("FormOutFujitsu", "FUJITSU", kDateHint,
                        Text("TxtPtn", "FUJITSU", "OutPtn", "出力パターン", 2520, 1,
                             "(１：依頼元キーを患者IDにする、０：通常）", "0"),
                        "出力パターン", "(１：結果値（14桁）　０：結果値（8桁））");
}

OutputFormRow Yuyama()
{
    OutputFormRow s = Family("FormOutYuyama", "YUYAMA", "YUYAMA", kDateHint);
    Tall(s, 8595, 8160, 7095, 3855, 6480);
    s.fields.push_back(Text("TxtKeta", "YUYAMA", "Keta", "患者ID桁数", 1560, 2));
    s.lines.push_back({0, 120, 2040, 7320});   // between the ID width and the format
    s.fields.push_back(Text("TxtFormat", "YUYAMA", "Format", "出力フォーマット", 2160, 1, "(0：QZ_Base　1：Medis)", "0"));
    s.fields.push_back(Text("TxtCD", "YUYAMA", "Kensa", "検査機関コード", 2640, 6, "(Medisフォーマット指定時のみ有効)"));
    s.fields.back().hintWidth = 3015;
    // Shown as the start-up holds it: an empty order switch is off, "0".
    OutputField order = Text("TxtOrder", "YUYAMA", "Order", "オーダ連携", 3120, 1, "(0：しない　1：する)　※現在未使用", "0");
    order.enabled = false;
    order.written = false;
    s.fields.push_back(order);
    // The writer takes "" or "0" (six digits), "1" to "10" and "99" (as stored), nothing else.
    std::vector<std::string> widths = {"0", "99"};
    for (int n = 1; n <= 10; ++n) widths.push_back(std::to_string(n));
    s.checks.insert(s.checks.end(), {
        OutputCheck{CheckKind::FillEmpty, "TxtKeta", "", {"6"}},
        OneOf("TxtKeta", widths, "患者ID桁数は０～１０、９９のみです。"),
    });
    // The send also serves "2", the quoted comma-separated layout: the window takes what the send serves.
    s.checks.insert(s.checks.end(), {
        Need("TxtFormat", "出力フォーマットを入力して下さい。"),
        OneOf("TxtFormat", {"0", "1", "2"}, "出力フォーマットは０～２のみです。"),
    });
    s.checks.insert(s.checks.end(), {
        When(Need("TxtCD", "検査機関コードを入力して下さい。"), "TxtFormat", "1"),
        When(MaxLen("TxtCD", 6, "検査機関コードは６桁までです。"), "TxtFormat", "1"),
    });
    return s;
}

OutputFormRow Toshiba()
{
    OutputField order = Text("TxtOrder", "TOSHIBA", "Order", "オーダ連携", 2520, 1, "(１：する、０：しない）", "0");
    OutputFormRow s = RecordTarget("FormOutToshiba", "TOSHIBA", "(指定がない場合にはKEKKA+日付+時間.dat で出力）", order,
                                    "オーダ連携", "(１：Medis　０：QZ_Base）");
    s.buttons.push_back({"オーダ情報設定", "FormOrderToshiba", 0, 5520, 2520, 1575, 0x00C0FFC0});   // light green
    return s;
}

OutputFormRow QzBase()
{
    OutputFormRow s;
    s.name = "FormOutQZ_Base";
    s.menuText = "QZ_Base";
    s.caption = "出力設定（QZ_Base）";
    Size(s, 8475, 6408, 5412, 6600, 4320);
    s.groups = {{"出力指定", 360, 600, 7455, 1935}, {"J-Dome用　出力指定", 360, 2760, 7452, 1452}};
    s.fields = {
        Switch("ChkQZB", "QZ_Base", 0, 360),
        Folder("TxtPathLabo", "QZ_Base", "PathLabo", "血液出力フォルダ", 855, "血液データ出力フォルダを選択してください。"),
        Folder("TxtPathGazou", "QZ_Base", "PathGazou", "画像出力フォルダ", 1320, "画像データ出力フォルダを選択してください。"),
        Switch("ChkJDome", "J-Dome", 1, 480),
        Folder("TxtPathJDome", "J-Dome", "Path", "出力フォルダ", 855, "J-Dome用　出力フォルダを選択してください。", 1),
    };
    // The folders were tested as typed; that text is what the sends use until the next start.
    HeldAsTyped(s, {"TxtPathLabo", "TxtPathGazou", "TxtPathJDome"});
    s.checks = {
        Exists("TxtPathLabo", "血液出力フォルダが存在しておりません。"),
        Exists("TxtPathGazou", "画像出力フォルダが存在しておりません。"),
        Exists("TxtPathJDome", "J-Dome用　出力フォルダが存在しておりません。"),
    };
    return s;
}

OutputFormRow JDome()
{
    OutputFormRow s;
    s.name = "FormOutJDome";
    s.menuText = "J-Dome";
    Size(s, 8580, 6075, 5055, 6600, 4440);
    s.msgTitle = "J-DOME";
    s.groups = {{"施設情報", 360, 720, 7455, 2055}, {"出力指定", 360, 3000, 7455, 1335}};
    OutputField name = Text("TxtName", "User", "HospName", "医療機関名", 1440, 50);
    OutputField code = Text("TxtCD", "User", "HospCD", "整 理 番 号", 960, 50);
    name.width = code.width = 4215;
    // The facility texts are held as typed; the folder is held as written (trimmed).
    name.heldAsTyped = code.heldAsTyped = true;
    s.fields = {Switch("ChkOutput", "J-Dome", 1, 840),
                Folder("TxtPath", "J-Dome", "Path", "出力フォルダ", 380, "出力フォルダを選択してください。", 1), name, code};
    s.checks = {Need("TxtPath", kFolderMissing)};
    return s;
}

// The electronic-record target: the frame with a taller container and the outside-laboratory code.
OutputFormRow Dskarte()
{
    OutputFormRow s = FrameOnly("FormOut", "DSKARTE", "DSKARTE", kDateHint);
    Size(s, 8265, 8430, 7452, 6480, 6960);
    s.groups[0].height = 2175;
    s.fields.push_back(Text("TxtCD", "DSKARTE", "GaichuCD", "外注先コード", 1560, 6));
    s.fields.back().heldAsTyped = true;
    s.checks.push_back(Need("TxtCD", "外注先コードを入力して下さい。"));
    return s;
}

// The other target: the frame alone, its boxes always titled with the program's name.
OutputFormRow Other()
{
    OutputFormRow s = FrameOnly("FormOutOther", "OTHER", "OTHER", kDateHint);
    s.msgTitle = "QZ_Varnet";
    return s;
}

std::vector<OutputFormRow> MakeForms()
{
    // The menu's order.
    return {
        Dskarte(),
        Fujitsu(),
        FrameOnly("FormOutShimadzu", "SIMAZU", "SIMAZU", kDateHint),
        Yuyama(),
        JDome(),
        FrameOnly("FormOutDRS", "DRS", "DRS", nullptr),
        FrameOnly("FormOutMStation", "BML", "BML", nullptr),
        FrameOnly("FormOutDopanet", "Dopanet", "Dopanet", nullptr),
        Toshiba(),
        Other(),
        QzBase(),
    };
}

bool IsFolder(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

} // namespace

const std::vector<OutputFormRow>& OutputForms()
{
    static const std::vector<OutputFormRow> forms = MakeForms();
    return forms;
}

const OutputFormRow* FindOutputForm(std::string_view name)
{
    for (const OutputFormRow& s : OutputForms())
        if (s.name == name) return &s;
    return nullptr;
}

OutputFormModel::OutputFormModel(const OutputFormRow& row, FolderExists folderExists)
    : row_(row), folderExists_(folderExists ? std::move(folderExists) : FolderExists(IsFolder))
{
    for (const OutputField& f : row_.fields) values_[f.name];
}

void OutputFormModel::Load(const qz::Settings& settings)
{
    for (const OutputField& f : row_.fields) {
        std::string v = settings.Get(f.section, f.key);
        if (f.kind == FieldKind::Switch) v = v == "1" ? "1" : "0";
        else if (v.empty()) v = f.emptyShows;
        values_[f.name] = std::move(v);
    }
}

const std::string& OutputFormModel::value(const std::string& field) const { return values_.at(field); }

void OutputFormModel::set(const std::string& field, std::string value) { values_.at(field) = std::move(value); }

std::optional<CheckFailure> OutputFormModel::Run(const OutputCheck& c)
{
    if (!c.whenField.empty() && value(c.whenField) != c.whenValue) return std::nullopt;
    std::string& v = values_.at(c.field);
    bool failed = false;
    switch (c.kind) {
    case CheckKind::Required: failed = v.empty(); break;
    case CheckKind::MaxLength: failed = qz::Len(v) > c.length; break;
    case CheckKind::Length: failed = qz::Len(v) != c.length; break;
    case CheckKind::OneOf: failed = std::find(c.values.begin(), c.values.end(), v) == c.values.end(); break;
    case CheckKind::FillEmpty:
        if (v.empty()) v = c.values.at(0);
        break;
    // The folder as typed is the one tested: a text of blanks names no folder.
    case CheckKind::FolderExists: failed = !v.empty() && !folderExists_(v); break;
    }
    if (!failed) return std::nullopt;
    return CheckFailure{c.message, c.field};
}

std::vector<FormCheck> OutputFormModel::Checks()
{
    std::vector<FormCheck> checks;
    for (const OutputCheck& c : row_.checks) checks.push_back([this, &c] { return Run(c); });
    return checks;
}

std::vector<NtIni::Entry> OutputFormModel::Entries() const
{
    std::vector<NtIni::Entry> out;
    for (const OutputField& f : row_.fields)
        if (f.written) out.push_back({f.section, f.key, Trim(value(f.name))});
    return out;
}

void OutputFormModel::HoldAsTyped(qz::Settings& settings) const
{
    for (const OutputField& f : row_.fields)
        if (f.written && f.heldAsTyped) settings.Set(f.section, f.key, value(f.name));
}

SaveOutcome OutputFormModel::Save(qz::Settings& settings, const std::function<bool()>& confirm)
{
    SaveOutcome out = SaveSequence(settings, Checks(), confirm, [this] { return Entries(); });
    if (out.result == SaveResult::Saved) HoldAsTyped(settings);
    return out;
}

} // namespace qz::settings
