#include "main/settings/OptionSettings.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/settings/SettingsFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;

// The values a fresh installation holds after its first start.
const char* const kFresh =
    "[User]\nHospName=\nDispX=320\nDispY=200\nOpen=0\nOpen2=0\nNaviDisp=0\nDispStatus=0\nClose=0\nDispPos=0\n"
    "DispQZB=QZ_Base\nDispSend=送 信\nDispDelete=削 除\nDispPrint=印 刷\nViewOrder=0\nViewFont=10\nViewDisp=0\n"
    "ViewDispInit=0\nTaniSend=0\nLogSave=0\nReSend=0\nNyouHantei=0\nID0=0\nID_Folder=\nKaisyaQZB=HVM\n"
    "SendOther=0\nPrintMode=1\nTaniPrint=0\nFlgPrint=0\nPatient=1\nPathPatient=\nFilePatient=\nPatientOut=0\n"
    "PathPatientOut=\nFilePatientOut=\nPatientOutSex=1\nPatientOutBirth=1\nAnimal=0\nEntry=0\nEntry2=0\n"
    "IDCLR=0\nReView=0\nIDEntry=0\nYMDAdd=0\nDeleteDisp=1\nKensaSYA_R=0\nKensaKaisu=0\nKensaGlu=0\n"
    "QZBaseNew=1\nKijyunInit=0\nApacheCheck=0\n"
    "[BarCode]\nBarStyle=3\nBarStart=A\nBarStop=A\nBarCheck=0\nBarName=0\nBarShowData=0\nBarOrderOut=0\n"
    "BarOut=1\nBarPrinter=\nBarStartX=0\nBarStartY=0\nBarLineWeight=0\nBarDpi=6\nBarAlign=0\n"
    "[Label]\nLabelOut=1\nLabelPrinter=\nLabelStartX=0\nLabelStartY=0\n";

struct OptionSettingsTest : ::testing::Test, test::SettingsFile {
    SaveOutcome Save(OptionSettings& form)
    {
        return SaveSequence(settings, form.Checks(), {}, [&] { return form.Entries(); });
    }
};

std::string Shown(const OptionSettings& form, Opt opt)
{
    const OptField& f = FieldOf(opt);
    if (f.kind == OptKind::Text || f.kind == OptKind::Check) return form.text(opt);
    const int at = form.choice(opt);
    if (at < 0) return "<none>";
    return OptionChoices(opt).choices().at(static_cast<std::size_t>(at)).text;
}

TEST_F(OptionSettingsTest, FreshInstallationShowsTheDesignedEntries)
{
    WriteIni(kFresh);
    OptionSettings form;
    form.Load(settings);
    const std::pair<Opt, const char*> expected[] = {
        {Opt::PrintMode, "する"}, {Opt::BarStyle, "CODE-39"}, {Opt::BarStart, ""}, {Opt::BarStop, ""},
        {Opt::BarDpi, "600dpi"}, {Opt::BarAlign, "中央"}, {Opt::BarLineWeight, "1:2"}, {Opt::BarOut, "画面"},
        {Opt::LabelOut, "画面"}, {Opt::PatientOut, ""}, {Opt::PatientOutSex, "1:男性 2:女性"},
        {Opt::PatientOutBirth, "YYYYMMDD"}, {Opt::YMDAdd, "空白"}, {Opt::ViewFont, "10"},
        {Opt::ViewOrder, "<none>"}, {Opt::ViewDisp, "<none>"}, {Opt::ViewDispInit, "<none>"},
        // The linked product as patient source is its first entry.
        {Opt::Patient, "QZ_Base"}, {Opt::Patient2, "<none>"},
        {Opt::DeleteDisp, "1"}, {Opt::QZBaseNew, "1"}, {Opt::Open, "0"}, {Opt::KaisyaQZB, "HVM"},
        {Opt::DispSend, "送 信"}, {Opt::DispX, "320"},
    };
    for (const auto& [opt, text] : expected) EXPECT_EQ(Shown(form, opt), text) << FieldOf(opt).key;
}

TEST_F(OptionSettingsTest, StoredValuesShowByTheirKeysRules)
{
    struct Case {
        const char* ini;
        Opt opt;
        const char* shown;
    } cases[] = {
        {"[BarCode]\nBarStyle=4\nBarStart=C\n", Opt::BarStart, "C"},
        {"[BarCode]\nBarStyle=3\nBarStart=C\n", Opt::BarStart, ""},
        {"[BarCode]\nBarStyle=4\nBarStop=Z\n", Opt::BarStop, ""},
        {"[BarCode]\nBarDpi=9\n", Opt::BarDpi, "600dpi"},
        {"[BarCode]\nBarDpi=\n", Opt::BarDpi, "600dpi"},
        {"[BarCode]\nBarDpi=0\n", Opt::BarDpi, "96dpi"},
        {"[BarCode]\nBarStyle=6\n", Opt::BarStyle, "<none>"},
        {"[BarCode]\nBarStyle=\n", Opt::BarStyle, "<none>"},
        {"[BarCode]\nBarStyle=5\n", Opt::BarStyle, "CODE-128"},
        {"[BarCode]\nBarOut=0\n", Opt::BarOut, "プリンタ"},
        {"[BarCode]\nBarOut=\n", Opt::BarOut, "<none>"},
        {"[User]\nPatientOutSex=4\n", Opt::PatientOutSex, "男、女"},
        {"[User]\nPatientOutSex=7\n", Opt::PatientOutSex, "1:男性 2:女性"},
        {"[User]\nPatientOut=3\n", Opt::PatientOut, "アークレイ  MEQNET"},
        {"[User]\nYMDAdd=\n", Opt::YMDAdd, "空白"},
        {"[User]\nYMDAdd=3\n", Opt::YMDAdd, "空白2"},
        {"[User]\nYMDAdd=5\n", Opt::YMDAdd, "<none>"},
        {"[User]\nPatient=15\n", Opt::Patient, "日立"},
        {"[User]\nPatient=16\n", Opt::Patient, "<none>"},
        {"[User]\nPrintMode=0\n", Opt::PrintMode, "しない"},
        {"[User]\nViewOrder=2\n", Opt::ViewOrder, "検査名+検体No(降順)"},
        // A list whose position is the stored number reads it as a number.
        {"[User]\nViewOrder=02\n", Opt::ViewOrder, "検査名+検体No(降順)"},
        {"[User]\nViewDispInit=3.0\n", Opt::ViewDispInit, "1週間分"},
        {"[User]\nPrintMode=01\n", Opt::PrintMode, "する"},
        {"[User]\nViewDisp=1.5\n", Opt::ViewDisp, "<none>"},
        {"[User]\nViewFont=13\n", Opt::ViewFont, "<none>"},
        {"[User]\nOpen=1\n", Opt::Open, "1"},
        {"[User]\nOpen=x\n", Opt::Open, "0"},
        {"[User]\nOpen=2\n", Opt::Open, "0"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        OptionSettings form;
        form.Load(settings);
        EXPECT_EQ(Shown(form, c.opt), c.shown) << c.ini;
    }
}

TEST_F(OptionSettingsTest, SaveWritesEveryKeyAndListsWithoutChoiceKeepTheirValue)
{
    WriteIni(kFresh + std::string("[MC1]\nMcd=0530\n"));
    OptionSettings form;
    form.Load(settings);
    form.setText(Opt::HospName, "  病院  ");
    form.setChoice(Opt::ViewDisp, 2);
    form.setChoice(Opt::BarStyle, 1);       // JAN-13: no check digit
    form.setChecked(Opt::BarCheck, true);
    form.setChoice(Opt::BarStart, 2);       // not NW-7: not written
    form.setChoice(Opt::YMDAdd, -1);        // no button: the key keeps its value
    form.setChoice(Opt::BarOut, 0);
    form.setText(Opt::BarPrinter, "lab-queue");

    const SaveOutcome out = Save(form);
    ASSERT_EQ(out.result, SaveResult::Saved) << out.message;
    EXPECT_FALSE(form.checked(Opt::BarCheck));
    const NtIni ini(dir.dataFolder());
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"User", "HospName", "病院"},   {"User", "Patient", "1"},        {"User", "Patient2", ""},
        {"User", "ViewOrder", "0"},     {"User", "ViewDisp", "3"},       {"User", "ViewDispInit", "0"},
        {"User", "ViewFont", "10"},     {"User", "PrintMode", "1"},      {"User", "PatientOut", "0"},
        {"User", "YMDAdd", "0"},        {"User", "DeleteDisp", "1"},     {"MC1", "Mcd", "0530"},
        {"BarCode", "BarStyle", "1"},   {"BarCode", "BarCheck", "0"},    {"BarCode", "BarStart", ""},
        {"BarCode", "BarStop", ""},     {"BarCode", "BarOut", "0"},      {"BarCode", "BarPrinter", "lab-queue"},
        {"BarCode", "BarDpi", "6"},     {"Label", "LabelOut", "1"},      {"Label", "LabelStartY", "0"},
    };
    for (const auto& [section, key, value] : expected) {
        EXPECT_EQ(ini.GetValue(section, key, "<missing>"), value) << key;
        EXPECT_EQ(settings.Get(section, key), value) << key;
    }

    // NW-7 keeps its start and stop characters; a stored value no entry shows stays.
    settings.Set("BarCode", "BarStyle", "4");
    settings.Set("BarCode", "BarStart", "B");
    settings.Set("BarCode", "BarStop", "D");
    settings.Set("User", "ViewFont", "13");
    settings.Set("BarCode", "BarOut", "");   // no output button selected: printer
    settings.Set("Label", "LabelOut", "2");
    OptionSettings nw7;
    nw7.Load(settings);
    ASSERT_EQ(Save(nw7).result, SaveResult::Saved);
    EXPECT_EQ(ini.GetValue("BarCode", "BarStart", ""), "B");
    EXPECT_EQ(ini.GetValue("BarCode", "BarStop", ""), "D");
    EXPECT_EQ(ini.GetValue("User", "ViewFont", ""), "13");
    EXPECT_EQ(ini.GetValue("BarCode", "BarOut", ""), "0");
    EXPECT_EQ(ini.GetValue("Label", "LabelOut", ""), "0");
}

TEST_F(OptionSettingsTest, AListShowingItsDefaultEntryKeepsTheStoredValueUntilAnotherIsChosen)
{
    // A site's file without the export keys and with values no entry stores.
    std::string ini = kFresh;
    for (const char* line : {"PatientOut=0\n", "PatientOutSex=1\n", "PatientOutBirth=1\n"})
        ini.erase(ini.find(line), std::string(line).size());
    ini.replace(ini.find("BarDpi=6\nBarAlign=0"), 19, "BarDpi=9\nBarAlign=x");
    WriteIni(ini);
    OptionSettings form;
    form.Load(settings);
    EXPECT_EQ(Shown(form, Opt::PatientOut), "");
    EXPECT_EQ(Shown(form, Opt::PatientOutSex), "1:男性 2:女性");
    EXPECT_EQ(Shown(form, Opt::BarDpi), "600dpi");
    form.setChoice(Opt::PatientOutBirth, 2);
    ASSERT_EQ(Save(form).result, SaveResult::Saved);

    const NtIni file(dir.dataFolder());
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"User", "PatientOut", ""},        {"User", "PatientOutSex", ""}, {"User", "PatientOutBirth", "3"},
        {"BarCode", "BarDpi", "9"},        {"BarCode", "BarAlign", "x"},
    };
    for (const auto& [section, key, value] : expected) {
        EXPECT_EQ(file.GetValue(section, key, "<missing>"), value) << key;
        EXPECT_EQ(settings.Get(section, key), value) << key;
    }
}

TEST_F(OptionSettingsTest, TheFirstFailingCheckStopsTheSaveWithItsMessage)
{
    using Edit = std::function<void(OptionSettings&)>;
    auto text = [](Opt o, const char* v) -> Edit { return [=](OptionSettings& f) { f.setText(o, v); }; };
    auto pick = [](Opt o, int i) -> Edit { return [=](OptionSettings& f) { f.setChoice(o, i); }; };
    struct Case {
        std::vector<Edit> edits;
        const char* message;
        const char* field;
    } cases[] = {
        // An empty position is refused whether or not the position is used.
        {{text(Opt::DispX, "")}, "画面位置(X)は数字で入力して下さい。", "DispX"},
        {{text(Opt::DispY, "a")}, "画面位置(Y)は数字で入力して下さい。", "DispY"},
        {{text(Opt::DispQZB, ""), text(Opt::DispX, "")}, "画面位置(X)は数字で入力して下さい。", "DispX"},
        {{text(Opt::DispQZB, "")}, "表示名称(QZ_Base)を入力して下さい。", "DispQZB"},
        {{text(Opt::DispSend, "")}, "表示名称(送信)を入力して下さい。", "DispSend"},
        {{text(Opt::DispDelete, "")}, "表示名称(削除)を入力して下さい。", "DispDelete"},
        {{text(Opt::DispPrint, "")}, "表示名称(印刷)を入力して下さい。", "DispPrint"},
        {{[](OptionSettings& f) { f.setChecked(Opt::ID0, true); }}, "出力するフォルダを入力して下さい。", "ID_Folder"},
        {{text(Opt::KaisyaQZB, "")}, "会社名(QZ_Base)を入力して下さい。", "KaisyaQZB"},
        {{pick(Opt::Patient, 1)}, "フォルダを指定して下さい。", "PathPatient"},
        {{pick(Opt::Patient2, 4)}, "フォルダを指定して下さい。", "PathPatient2"},
        {{pick(Opt::PatientOut, 1)}, "患者情報の出力フォルダを指定して下さい。", "PathPatientOut"},
        {{pick(Opt::BarOut, 0)}, "プリンタ名を選択して下さい。", ""},
        {{text(Opt::BarStartX, "")}, "バーコード印字位置(X)を入力して下さい。", "BarStartX"},
        {{text(Opt::BarStartX, "x")}, "バーコード印字位置(X)は数字で入力して下さい。", "BarStartX"},
        {{text(Opt::BarStartY, "")}, "バーコード印字位置(Y)を入力して下さい。", "BarStartY"},
        {{text(Opt::BarStartY, "-")}, "バーコード印字位置(Y)は数字で入力して下さい。", "BarStartY"},
        {{pick(Opt::LabelOut, 0)}, "ラベルプリンタ名を選択して下さい。", ""},
        {{text(Opt::LabelStartX, "")}, "ラベル印字位置(X)を入力して下さい。", "LabelStartX"},
        {{text(Opt::LabelStartX, "1,0")}, "ラベル印字位置(X)は数字で入力して下さい。", "LabelStartX"},
        {{text(Opt::LabelStartY, "")}, "ラベル印字位置(Y)を入力して下さい。", "LabelStartY"},
        {{text(Opt::LabelStartY, "y")}, "ラベル印字位置(Y)は数字で入力して下さい。", "LabelStartY"},
        {{text(Opt::DispX, "1e")}, "画面位置(X)は数字で入力して下さい。", "DispX"},
        {{text(Opt::BarStartX, "e3")}, "バーコード印字位置(X)は数字で入力して下さい。", "BarStartX"},
    };
    WriteIni(kFresh);
    const std::string before = FileBytes();
    for (const Case& c : cases) {
        OptionSettings form;
        form.Load(settings);
        for (const Edit& e : c.edits) e(form);
        const SaveOutcome out = Save(form);
        EXPECT_EQ(out.result, SaveResult::CheckFailed) << c.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.field, c.field) << c.message;
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(settings.Get("User", "HospName"), "");

    // What the checks let through: the first source needs no folder, an unticked ID0 no folder,
    // screen output no printer, signed and decimal positions and positions with an exponent.
    OptionSettings form;
    form.Load(settings);
    form.setChoice(Opt::Patient, 0);
    form.setText(Opt::DispX, "-12.5");
    form.setText(Opt::DispY, "1e3");
    form.setText(Opt::BarStartX, "2.5E-1");
    form.setText(Opt::LabelStartY, "+1E2");
    form.setText(Opt::ID_Folder, "");
    EXPECT_EQ(Save(form).result, SaveResult::Saved) << Save(form).message;
}

TEST_F(OptionSettingsTest, AFileWithoutThePositionKeysIsRefusedNamingTheMissingKey)
{
    // A file of an older version lacks DispX and DispY, which have no default.
    std::string older = kFresh;
    for (const char* key : {"DispX=320\n", "DispY=200\n"}) older.erase(older.find(key), std::string_view(key).size());
    WriteIni(older);
    const std::string before = FileBytes();
    OptionSettings form;
    form.Load(settings);
    SaveOutcome out = Save(form);
    EXPECT_EQ(out.result, SaveResult::CheckFailed);
    EXPECT_EQ(out.message, "画面位置(X)は数字で入力して下さい。\n設定ファイルの [User] に DispX がありません。");
    EXPECT_EQ(out.field, "DispX");
    // A value typed in the box is refused by the box's own message.
    form.setText(Opt::DispX, "x");
    EXPECT_EQ(Save(form).message, "画面位置(X)は数字で入力して下さい。");
    form.setText(Opt::DispX, "0");
    EXPECT_EQ(Save(form).message, "画面位置(Y)は数字で入力して下さい。\n設定ファイルの [User] に DispY がありません。");
    EXPECT_EQ(FileBytes(), before);
    form.setText(Opt::DispY, "0");
    EXPECT_EQ(Save(form).result, SaveResult::Saved);
}

TEST(LinkedProductLinesTest, LocalDriveAndShare)
{
    EXPECT_EQ(LinkedProductLines({"off", "", "D", "D"})[0], "患者情報： D:\\users\\qzn\\public_html\\data\\name.csv");
    EXPECT_EQ(LinkedProductLines({"on", "srv", "share", "E"})[0],
              "患者情報： \\\\srv\\share\\users\\qzn\\public_html\\data\\name.csv");
    EXPECT_EQ(LinkedProductLines({"on", "srv", "share", "E"})[1], "QZ_Baseドライブ： E");
}

} // namespace
} // namespace qz::settings
