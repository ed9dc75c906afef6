/*
 * Turns stored settings into the state of the option boxes and back again. Load walks the field
 * table and keeps the stored text of each key beside the state derived from it, so that
 * chosenValue can hand back a value its list does not know. Checks supplies the tests that refuse
 * a save, MissingFolders the folders to ask about, and Entries the keys to write. A field's kind
 * decides both how Load reads it and how Entries writes it.
 */
#include "main/settings/OptionSettings.h"

#include "base/foundation/Settings.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <filesystem>
#include <cmath>
#include <map>
#include <stdexcept>

namespace qz::settings {
namespace {

using K = OptKind;

// A new box needs an entry here, one in Lists() if its kind is List or Options, and a place in
// Entries, or it is read but not written. FieldOf finds section and key through this table too,
// and throws for an Opt that is missing. The order here is not the order of writing: Entries puts
// Close before DispStatus.
const std::vector<OptField> kFields = {
    // 初期設定
    {Opt::HospName, "User", "HospName", K::Text}, {Opt::HospCD, "User", "HospCD", K::Text},
    {Opt::Open, "User", "Open", K::Check}, {Opt::Open2, "User", "Open2", K::Check},
    {Opt::NaviDisp, "User", "NaviDisp", K::Check}, {Opt::DispStatus, "User", "DispStatus", K::Check},
    {Opt::Close, "User", "Close", K::Check}, {Opt::DispPos, "User", "DispPos", K::Check},
    {Opt::DispX, "User", "DispX", K::Text}, {Opt::DispY, "User", "DispY", K::Text},
    {Opt::DispQZB, "User", "DispQZB", K::Text}, {Opt::DispSend, "User", "DispSend", K::Text},
    {Opt::DispDelete, "User", "DispDelete", K::Text}, {Opt::DispPrint, "User", "DispPrint", K::Text},
    {Opt::ViewOrder, "User", "ViewOrder", K::List}, {Opt::ViewFont, "User", "ViewFont", K::List},
    {Opt::ViewDisp, "User", "ViewDisp", K::List}, {Opt::ViewDispInit, "User", "ViewDispInit", K::List},
    // 送信時設定
    {Opt::TaniSend, "User", "TaniSend", K::Check}, {Opt::LogSave, "User", "LogSave", K::Check},
    {Opt::ReSend, "User", "ReSend", K::Check}, {Opt::NyouHantei, "User", "NyouHantei", K::Check},
    {Opt::ID0, "User", "ID0", K::Check}, {Opt::ID_Folder, "User", "ID_Folder", K::Text},
    {Opt::KaisyaQZB, "User", "KaisyaQZB", K::Text}, {Opt::SendOther, "User", "SendOther", K::Check},
    // 印刷設定
    {Opt::PrintMode, "User", "PrintMode", K::List}, {Opt::TaniPrint, "User", "TaniPrint", K::Check},
    {Opt::FlgPrint, "User", "FlgPrint", K::Check},
    // 患者情報設定
    {Opt::Patient, "User", "Patient", K::List}, {Opt::PathPatient, "User", "PathPatient", K::Text},
    {Opt::FilePatient, "User", "FilePatient", K::Text}, {Opt::Patient2, "User", "Patient2", K::List},
    {Opt::PathPatient2, "User", "PathPatient2", K::Text}, {Opt::FilePatient2, "User", "FilePatient2", K::Text},
    {Opt::PatientOut, "User", "PatientOut", K::List}, {Opt::PathPatientOut, "User", "PathPatientOut", K::Text},
    {Opt::FilePatientOut, "User", "FilePatientOut", K::Text},
    {Opt::PatientOutSex, "User", "PatientOutSex", K::List},
    {Opt::PatientOutBirth, "User", "PatientOutBirth", K::List}, {Opt::Animal, "User", "Animal", K::Check},
    // バーコード
    {Opt::BarStyle, "BarCode", "BarStyle", K::List}, {Opt::BarStart, "BarCode", "BarStart", K::List},
    {Opt::BarStop, "BarCode", "BarStop", K::List}, {Opt::BarCheck, "BarCode", "BarCheck", K::Check},
    {Opt::BarName, "BarCode", "BarName", K::Check}, {Opt::BarShowData, "BarCode", "BarShowData", K::Check},
    {Opt::BarOrderOut, "BarCode", "BarOrderOut", K::Check}, {Opt::BarOut, "BarCode", "BarOut", K::Options},
    {Opt::BarPrinter, "BarCode", "BarPrinter", K::Text}, {Opt::BarStartX, "BarCode", "BarStartX", K::Text},
    {Opt::BarStartY, "BarCode", "BarStartY", K::Text}, {Opt::BarLineWeight, "BarCode", "BarLineWeight", K::List},
    {Opt::BarDpi, "BarCode", "BarDpi", K::List}, {Opt::BarAlign, "BarCode", "BarAlign", K::List},
    {Opt::LabelOut, "Label", "LabelOut", K::Options}, {Opt::LabelPrinter, "Label", "LabelPrinter", K::Text},
    {Opt::LabelStartX, "Label", "LabelStartX", K::Text}, {Opt::LabelStartY, "Label", "LabelStartY", K::Text},
    // その他
    {Opt::Entry, "User", "Entry", K::Check}, {Opt::Entry2, "User", "Entry2", K::Check},
    {Opt::IDCLR, "User", "IDCLR", K::Check}, {Opt::ReView, "User", "ReView", K::Check},
    {Opt::IDEntry, "User", "IDEntry", K::Check}, {Opt::YMDAdd, "User", "YMDAdd", K::Options},
    {Opt::DeleteDisp, "User", "DeleteDisp", K::Check}, {Opt::KensaSYA_R, "User", "KensaSYA_R", K::Check},
    {Opt::KensaKaisu, "User", "KensaKaisu", K::Check}, {Opt::KensaGlu, "User", "KensaGlu", K::Check},
    {Opt::QZBaseNew, "User", "QZBaseNew", K::Check}, {Opt::KijyunInit, "User", "KijyunInit", K::Check},
    {Opt::ApacheCheck, "User", "ApacheCheck", K::Check},
};

// Entries numbered from `first`: entry i stores first + i.
ChoiceList Numbered(int first, std::vector<std::string> texts)
{
    // The number is what gets stored, the text only what is shown. With `first` 1, entry 0 stores
    // "1"; with `first` 0, entry number and stored number are the same.
    std::vector<ChoiceList::Choice> choices;
    for (std::size_t i = 0; i < texts.size(); ++i)
        choices.push_back({std::to_string(first + static_cast<int>(i)), std::move(texts[i])});
    return ChoiceList(std::move(choices));
}

struct ListRule {
    ChoiceList choices;
    int fallback;   // the entry shown for a stored value no entry stores (-1: none)
    bool byNumber = false;   // the stored text is read as a whole number ("01" is entry "1")
};

const std::map<Opt, ListRule>& Lists()
{
    // Built on the first call and then kept, so the references OptionChoices hands out stay valid,
    // and its setup does not depend on the order in which static objects of other source files are
    // initialised.
    static const std::map<Opt, ListRule> lists = [] {
        // Entry 0 stores "1". The folder tests look at the entry number and not the stored one, so
        // `choice > 0` there means a source other than this first one.
        const ChoiceList patients = Numbered(1, {"QZ_Base", "kanja.txt形式", "富士通", "ORCA受付", "東芝", "Medicom",
                                                 "BML", "Medicom2", "Dynamics", "ラボテック", "SECOM", "AIClinic",
                                                 "Wiseman", "CLIUS", "日立"});
        // Entry 0 stores the empty text; Load selects it when the bar code style is not NW-7.
        const ChoiceList startStop({{"", ""}, {"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}});
        std::map<Opt, ListRule> m;
        m[Opt::ViewOrder] = {Numbered(1, {"検査番号", "検査名+検体No(降順)", "検査日+検査時間", "患者番号", "状況"}), -1, true};
        m[Opt::ViewFont] = {ChoiceList::Of({"9", "10", "11", "12"}), -1};
        m[Opt::ViewDisp] = {Numbered(1, {"詳細表示", "同一日の検査表示", "時系列表示"}), -1, true};
        m[Opt::ViewDispInit] = {Numbered(1, {"本日検査", "前日検査", "1週間分", "測定情報検索", "検査集計"}), -1, true};
        m[Opt::PrintMode] = {Numbered(0, {"しない", "する", "専用帳票", "期間集計", "検査推移"}), -1, true};
        m[Opt::Patient] = {patients, -1};
        m[Opt::Patient2] = {patients, -1};
        // The first entry has a blank caption but stores "1". As the fallback it makes the box
        // look empty for a stored value that no entry has.
        m[Opt::PatientOut] = {Numbered(1, {"", "kanja.txt(QZ_Base)", "アークレイ  MEQNET"}), 0};
        m[Opt::PatientOutSex] = {Numbered(1, {"1:男性 2:女性", "M:男性 F:女性", "男性、女性", "男、女"}), 0};
        m[Opt::PatientOutBirth] = {Numbered(1, {"YYYYMMDD", "YYYY/MM/DD", "YYYY-MM-DD"}), 0};
        m[Opt::BarStyle] = {Numbered(0, {"JAN-8", "JAN-13", "ITF", "CODE-39", "NW-7", "CODE-128"}), -1};
        m[Opt::BarStart] = {startStop, 0};
        m[Opt::BarStop] = {startStop, 0};
        m[Opt::BarLineWeight] = {Numbered(0, {"1:2", "1:2.5", "1:3"}), 0};
        // The fallback is an entry number, not a resolution: counted from 0, entry 6 is "600dpi".
        // It has to move along if an entry is inserted before it.
        m[Opt::BarDpi] = {Numbered(0, {"96dpi", "150dpi", "200dpi", "300dpi", "360dpi", "400dpi", "600dpi",
                                       "720dpi", "1200dpi"}),
                          6};
        m[Opt::BarAlign] = {Numbered(0, {"中央", "中央 マージンなし", "左寄", "左寄 マージンなし", "右寄",
                                         "右寄 マージンなし"}),
                            0};
        // Rows of option buttons: the button i stores the value of entry i.
        m[Opt::BarOut] = {Numbered(0, {"プリンタ", "画面"}), -1};
        // Without a fallback an unknown value leaves no button selected. Entries writes "0" for
        // the two output rows in that state and leaves YMDAdd out.
        m[Opt::LabelOut] = {Numbered(0, {"プリンタ", "画面"}), -1};
        m[Opt::YMDAdd] = {Numbered(0, {"空白", "E", "A", "空白2"}), -1};
        return m;
    }();
    return lists;
}

// BarStyle counts from 0, so NW-7, its fifth entry, stores "4". This text has to follow if the
// order of that list changes.
const char* const kNw7 = "4";

std::optional<CheckFailure> Fail(const char* message, Opt focus)
{
    // The second member is the key of the box that should take the focus.
    return CheckFailure{message, FieldOf(focus).key};
}

} // namespace

const std::vector<OptField>& OptionFields() { return kFields; }

const OptField& FieldOf(Opt opt)
{
    // A plain search that ends in an exception and not in a null result, so callers can use the
    // reference untested.
    for (const OptField& f : kFields)
        if (f.opt == opt) return f;
    throw std::out_of_range("no such box");
}

// at() throws std::out_of_range for a box without a list, such as a Text or Check field.
const ChoiceList& OptionChoices(Opt opt) { return Lists().at(opt).choices; }

std::array<std::string, 2> LinkedProductLines(const LinkedProductPlace& p)
{
    std::string first = "患者情報： ";
    if (p.netFlag != "off") first += "\\\\" + p.host + "\\" + p.dir + "\\users\\qzn\\public_html\\data\\name.csv";
    else first += p.dir + ":\\users\\qzn\\public_html\\data\\name.csv";
    return {first, "QZ_Baseドライブ： " + p.drive};
}

void OptionSettings::Load(const qz::Settings& settings)
{
    // Each key is read on its own here, and the special cases follow after the loop. One is an
    // empty YMDAdd: it matches no entry, so without that step no button would be selected and
    // Entries would leave the key out.
    for (const OptField& f : kFields) {
        const std::size_t i = Index(f.opt);
        stored_[i] = settings.Get(f.section, f.key);
        // Tells a missing key from one with an empty value; refuse needs the difference for its
        // message.
        absent_[i] = !settings.Has(f.section, f.key);
        shownByDefault_[i] = false;
        switch (f.kind) {
        case OptKind::Text:
            text_[i] = stored_[i];
            break;
        case OptKind::Check:
            // Ticked for the number 1 only; anything else (no number included) leaves it unticked.
            text_[i] = IsNumeric(stored_[i]) && Val(stored_[i]) == 1 ? "1" : "0";
            break;
        case OptKind::List:
        case OptKind::Options: {
            const ListRule& list = Lists().at(f.opt);
            // The exact text is tried first. Where byNumber is set, "03" fails that search but
            // reads as 3 and finds the entry that stores "3", which is entry 2 of ViewOrder. The
            // trunc test keeps "2.5" from being cut down to 2.
            int at = list.choices.IndexOf(stored_[i]);
            if (at < 0 && list.byNumber && IsNumeric(stored_[i]) && Val(stored_[i]) == std::trunc(Val(stored_[i])))
                at = list.choices.IndexOf(std::to_string(static_cast<long long>(Val(stored_[i]))));
            // A fallback of -1 leaves nothing selected. The flag is set only when a real fallback
            // entry is on show, and tells chosenValue that the file holds something else.
            choice_[i] = at >= 0 ? at : list.fallback;
            shownByDefault_[i] = at < 0 && list.fallback >= 0;
            break;
        }
        }
    }
    // An empty date suffix start is the first button.
    if (stored_[Index(Opt::YMDAdd)].empty()) setChoice(Opt::YMDAdd, 0);
    // Start and stop characters belong to NW-7 only.
    if (stored_[Index(Opt::BarStyle)] != kNw7) {
        // Has to follow the loop, which would otherwise select these entries again from their
        // stored text.
        setChoice(Opt::BarStart, 0);
        setChoice(Opt::BarStop, 0);
    }
}

std::string OptionSettings::chosenValue(Opt opt) const
{
    const std::size_t i = Index(opt);
    // Keeps a value the list does not know: a BarDpi of "9" matches none of the entries 0 to 8 and
    // is shown as 600dpi, yet "9" is returned while that entry stays selected. Without this,
    // loading and saving would turn it into "6". Choosing 720dpi returns "7".
    if (shownByDefault_[i] && choice_[i] == Lists().at(opt).fallback) return stored_[i];
    return OptionChoices(opt).ValueAt(choice(opt), stored_[Index(opt)]);
}

// These are questions and not refusals: each text asks whether to save anyway. A box left empty is
// not reported, since Checks already refuses it where the folder is needed.
std::vector<CheckFailure> OptionSettings::MissingFolders() const
{
    struct Use {
        bool inUse;
        Opt folder;
        const char* name;
    };
    // The first entry of the three patient lists needs no folder, and -1, nothing selected, does
    // not count as in use either.
    const Use uses[] = {
        {checked(Opt::ID0), Opt::ID_Folder, "出力するフォルダ"},
        {choice(Opt::Patient) > 0, Opt::PathPatient, "患者情報取得のフォルダ"},
        {choice(Opt::Patient2) > 0, Opt::PathPatient2, "患者情報取得2のフォルダ"},
        {choice(Opt::PatientOut) > 0, Opt::PathPatientOut, "患者情報の出力フォルダ"},
    };
    std::vector<CheckFailure> missing;
    for (const Use& u : uses) {
        // The settings file keeps the folder trimmed, and so do the programs that use it.
        const std::string folder = TrimWhite(text(u.folder));
        // With the error_code form, a folder that cannot be examined, such as one on a
        // disconnected drive, counts as missing and does not throw.
        std::error_code ec;
        if (!u.inUse || folder.empty() || std::filesystem::is_directory(folder, ec)) continue;
        missing.push_back({std::string(u.name) + "(" + folder + ")が存在しておりません。\nこのまま更新しますか？",
                           FieldOf(u.folder).key});
    }
    return missing;
}

// The second line is added only while the box is still empty; once something was typed, the
// missing key no longer explains the refusal. Fail returns a filled value, so `failure` needs no
// test before it is used.
std::optional<CheckFailure> OptionSettings::refuse(const char* message, Opt opt) const
{
    std::optional<CheckFailure> failure = Fail(message, opt);
    // A box left empty because the file lacks its key (a file of an older version): the box's
    // message alone would not say why the file cannot be saved as it is.
    if (absent_[Index(opt)] && text(opt).empty()) {
        const OptField& f = FieldOf(opt);
        failure->message += std::string("\n設定ファイルの [") + f.section + "] に " + f.key + " がありません。";
    }
    return failure;
}

// Returns tests and not results. Each one captures `this` and reads the boxes when it is called,
// so it sees edits made after the list was built, and the list must not outlive this object. The
// box and message are captured by value because the helpers' parameters are gone by then.
std::vector<FormCheck> OptionSettings::Checks() const
{
    auto number = [this](Opt opt, const char* message) -> FormCheck {
        return [this, opt, message]() -> std::optional<CheckFailure> {
            // The whole text a number, a sign, a decimal point and an exponent allowed.
            if (!IsNumeric(text(opt), NumberForm::WithExponent)) return refuse(message, opt);
            return std::nullopt;
        };
    };
    auto filled = [this](Opt opt, const char* message) -> FormCheck {
        return [this, opt, message]() -> std::optional<CheckFailure> {
            if (text(opt).empty()) return refuse(message, opt);
            return std::nullopt;
        };
    };
    // A source other than the first entry (or none) needs its folder.
    auto folderFor = [this](Opt list, Opt folder, const char* message) -> FormCheck {
        return [this, list, folder, message]() -> std::optional<CheckFailure> {
            // The first entry and no selection at all both pass, whatever the folder box holds.
            if (choice(list) > 0 && text(folder).empty()) return Fail(message, folder);
            return std::nullopt;
        };
    };
    // Output to the printer (button 0) needs a printer; the caption takes no focus.
    auto printerFor = [this](Opt out, Opt printer, const char* message) -> FormCheck {
        return [this, out, printer, message]() -> std::optional<CheckFailure> {
            if (choice(out) == 0 && text(printer).empty()) return CheckFailure{message, ""};
            return std::nullopt;
        };
    };
    // For one box `filled` stands before `number`, so an empty bar code position gets the message
    // about entering it and "abc" the one about digits. DispX and DispY have the number test only.
    return {
        number(Opt::DispX, "画面位置(X)は数字で入力して下さい。"),
        number(Opt::DispY, "画面位置(Y)は数字で入力して下さい。"),
        filled(Opt::DispQZB, "表示名称(QZ_Base)を入力して下さい。"),
        filled(Opt::DispSend, "表示名称(送信)を入力して下さい。"),
        filled(Opt::DispDelete, "表示名称(削除)を入力して下さい。"),
        filled(Opt::DispPrint, "表示名称(印刷)を入力して下さい。"),
        [this]() -> std::optional<CheckFailure> {
            // The folder matters only while ID0 is ticked.
            if (checked(Opt::ID0) && text(Opt::ID_Folder).empty())
                return Fail("出力するフォルダを入力して下さい。", Opt::ID_Folder);
            return std::nullopt;
        },
        filled(Opt::KaisyaQZB, "会社名(QZ_Base)を入力して下さい。"),
        folderFor(Opt::Patient, Opt::PathPatient, "フォルダを指定して下さい。"),
        folderFor(Opt::Patient2, Opt::PathPatient2, "フォルダを指定して下さい。"),
        folderFor(Opt::PatientOut, Opt::PathPatientOut, "患者情報の出力フォルダを指定して下さい。"),
        printerFor(Opt::BarOut, Opt::BarPrinter, "プリンタ名を選択して下さい。"),
        filled(Opt::BarStartX, "バーコード印字位置(X)を入力して下さい。"),
        number(Opt::BarStartX, "バーコード印字位置(X)は数字で入力して下さい。"),
        filled(Opt::BarStartY, "バーコード印字位置(Y)を入力して下さい。"),
        number(Opt::BarStartY, "バーコード印字位置(Y)は数字で入力して下さい。"),
        printerFor(Opt::LabelOut, Opt::LabelPrinter, "ラベルプリンタ名を選択して下さい。"),
        filled(Opt::LabelStartX, "ラベル印字位置(X)を入力して下さい。"),
        number(Opt::LabelStartX, "ラベル印字位置(X)は数字で入力して下さい。"),
        filled(Opt::LabelStartY, "ラベル印字位置(Y)を入力して下さい。"),
        number(Opt::LabelStartY, "ラベル印字位置(Y)は数字で入力して下さい。"),
    };
}

std::vector<NtIni::Entry> OptionSettings::Entries()
{
    // Kinds without a check digit.
    const std::string style = chosenValue(Opt::BarStyle);
    // In the BarStyle list these are JAN-8, JAN-13 and CODE-128. The box itself is unticked, which
    // is why this method is not const, and it has to happen before BarCheck is put, or the old
    // tick would be written.
    if (style == "0" || style == "1" || style == "5") setChecked(Opt::BarCheck, false);

    std::vector<NtIni::Entry> out;
    // Appends to `out`, so the order of the calls is the order of the entries.
    auto put = [&](Opt opt) {
        const OptField& f = FieldOf(opt);
        std::string value;
        switch (f.kind) {
        case OptKind::Text:
        case OptKind::Check:
            // Load has already reduced a check box to "1" or "0", so both kinds share this path,
            // and an untouched "01" is written back as "1".
            value = text(opt);
            break;
        case OptKind::List:
            // Goes through chosenValue so that a stored value missing from the list is written
            // back unchanged as long as its fallback entry stays selected.
            value = chosenValue(opt);
            break;
        case OptKind::Options:
            // Output rows: "1" for the screen button only; the printer, and no button at all, give "0".
            value = opt == Opt::YMDAdd ? chosenValue(opt) : choice(opt) == 1 ? "1" : "0";
            break;
        }
        out.push_back({f.section, f.key, std::move(value)});
    };
    for (Opt o : {Opt::HospName, Opt::HospCD, Opt::Open, Opt::Open2, Opt::NaviDisp, Opt::Close, Opt::DispStatus,
                  Opt::DispPos, Opt::DispX, Opt::DispY, Opt::DispQZB, Opt::DispSend, Opt::DispDelete, Opt::DispPrint,
                  Opt::DeleteDisp, Opt::ReSend, Opt::TaniSend, Opt::LogSave, Opt::SendOther, Opt::Entry, Opt::Entry2,
                  Opt::IDCLR})
        put(o);
    // No button of the row selected: the key is not written.
    if (choice(Opt::YMDAdd) >= 0) put(Opt::YMDAdd);
    for (Opt o : {Opt::ID0, Opt::ID_Folder, Opt::KaisyaQZB, Opt::PrintMode, Opt::TaniPrint, Opt::FlgPrint,
                  Opt::Patient, Opt::PathPatient, Opt::FilePatient, Opt::Patient2, Opt::PathPatient2,
                  Opt::FilePatient2, Opt::PatientOut, Opt::PathPatientOut, Opt::FilePatientOut, Opt::PatientOutSex,
                  Opt::PatientOutBirth, Opt::ReView, Opt::Animal, Opt::NyouHantei, Opt::IDEntry, Opt::ViewOrder,
                  Opt::ViewFont, Opt::ViewDisp, Opt::ViewDispInit, Opt::BarStyle})
        put(o);
    for (Opt o : {Opt::BarStart, Opt::BarStop}) {
        // Written first and blanked afterwards, so the key stays among the entries with an empty
        // value. With CODE-39 selected, a start character "A" is not saved, while the box keeps
        // its selection. out.back() is the entry just put, so nothing may be added in between.
        put(o);
        if (style != kNw7) out.back().value.clear();
    }
    for (Opt o : {Opt::BarCheck, Opt::BarName, Opt::BarShowData, Opt::BarOrderOut, Opt::BarOut, Opt::BarPrinter,
                  Opt::BarStartX, Opt::BarStartY, Opt::BarLineWeight, Opt::BarAlign, Opt::BarDpi, Opt::LabelOut,
                  Opt::LabelPrinter, Opt::LabelStartX, Opt::LabelStartY, Opt::KensaSYA_R, Opt::KensaKaisu,
                  Opt::KensaGlu, Opt::QZBaseNew, Opt::KijyunInit, Opt::ApacheCheck})
        put(o);
    return out;
}

} // namespace qz::settings
