// The output-target windows, one row per window: load from a CP932 settings file, edit, save, read
// back; the checks of each window; cancel and a file that cannot be written.
#include "main/detail/RecordLayout.h"
#include "main/settings/OutputForm.h"

#include "main/controls/container/XPContainer.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/main/settings/SettingsFile.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/EnterSweep.h"
#include "tests/support/TempDataDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

// Every section the windows edit, keys in the order the windows write them, with comments, keys the
// windows leave alone and a double-byte text.
constexpr const char* kIni =
    "; QZ_Varnet 設定（出力先）\r\n"
    "[User]\r\nDispPos=0\r\nHospName=旧医院\r\nHospCD=0001\r\nMCCnt=0\r\n\r\n"
    "[SIMAZU]\r\nOutput=0\r\nPath=/old/simazu\r\nFile=old.txt\r\nSendBtn=1\r\n"
    "[DRS]\r\nOutput=0\r\nPath=/old/drs\r\nFile=\r\n"
    "[BML]\r\nOutput=1\r\nPath=/old/bml\r\nFile=bml.txt\r\n"
    "[Dopanet]\r\nOutput=0\r\nPath=/old/dopa\r\nFile=dopa.txt\r\n"
    "[OTHER]\r\nOutput=0\r\nPath=/old/other\r\nFile=other.txt\r\n"
    "; 外注先\r\n"
    "[FUJITSU]\r\nOutput=0\r\nPath=/old/fujitsu\r\nFile=\r\nKensa=OLD1\r\nRecord=A1\r\nOutPtn=0\r\nFormat=0\r\nFilePT=5\r\n"
    "[YUYAMA]\r\nOutput=0\r\nPath=/old/yuyama\r\nFile=\r\nKeta=8\r\nFormat=0\r\nKensa=\r\nOrder=0\r\n"
    "[TOSHIBA]\r\nOutput=0\r\nPath=/old/toshiba\r\nFile=\r\nKensa=T1\r\nRecord=A1\r\nOrder=0\r\nFormat=0\r\nSendBtn=0\r\n"
    "[QZ_Base]\r\nOutput=1\r\nPathLabo=\r\nPathGazou=\r\n"
    "[J-Dome]\r\nOutput=0\r\nPath=/old/jdome\r\n"
    "[DSKARTE]\r\nOutput=0\r\nPath=/old/karte\r\nFile=\r\nGaichuCD=G1\r\nSendBtn=1\r\n";

// "<dir>" in an edit or an expected value stands for an existing folder.
struct Member {
    // The name given to FindOutputForm. It is a plain C string, so the tests wrap it in
    // std::string before comparing two names; a bare == would compare addresses.
    const char* form;
    // Typed in this order by TypeAll. The texts may carry blanks on purpose, to show where the
    // window trims them.
    std::vector<std::pair<std::string, std::string>> edits;   // box → typed text ("1"/"0" for a tick box)
    std::vector<NtIni::Entry> written;                       // in write order, as the file holds them
    // Empty for most rows, which means memory must equal `written`. These values are compared as
    // they stand: Dir is not applied to them, so "<dir>" cannot be used here.
    std::vector<NtIni::Entry> heldAsTyped = {};              // the held settings that keep the typed text
};

// Besides driving the save tests, these rows supply the valid entries for the bad-entry and title
// tests, so each row must pass every check of its window. The values differ from the edits where
// the window changes them: the Fujitsu code " LAB1 " is written as "LAB1", and the empty Yuyama
// width is written as "6".
const std::vector<Member> kMembers = {
    {"FormOutShimadzu", {{"ChkOutput", "1"}, {"TxtPath", " /new/simazu "}, {"TxtFile", " s.txt"}},
     {{"SIMAZU", "Output", "1"}, {"SIMAZU", "Path", "/new/simazu"}, {"SIMAZU", "File", "s.txt"}},
     {{"SIMAZU", "Path", " /new/simazu "}, {"SIMAZU", "File", " s.txt"}}},
    {"FormOutDRS", {{"ChkOutput", "1"}, {"TxtPath", "/new/drs"}, {"TxtFile", "d.txt"}},
     {{"DRS", "Output", "1"}, {"DRS", "Path", "/new/drs"}, {"DRS", "File", "d.txt"}}},
    {"FormOutMStation", {{"ChkOutput", "0"}, {"TxtPath", "/new/bml"}, {"TxtFile", ""}},
     {{"BML", "Output", "0"}, {"BML", "Path", "/new/bml"}, {"BML", "File", ""}}},
    {"FormOutDopanet", {{"ChkOutput", "1"}, {"TxtPath", "/new/dopa"}, {"TxtFile", "結果.txt"}},
     {{"Dopanet", "Output", "1"}, {"Dopanet", "Path", "/new/dopa"}, {"Dopanet", "File", "結果.txt"}}},
    {"FormOutOther", {{"ChkOutput", "1"}, {"TxtPath", "/new/other"}, {"TxtFile", "o.txt "}},
     {{"OTHER", "Output", "1"}, {"OTHER", "Path", "/new/other"}, {"OTHER", "File", "o.txt"}},
     {{"OTHER", "File", "o.txt "}}},
    {"FormOutFujitsu",
     {{"ChkOutput", "1"}, {"TxtPath", "/new/fujitsu"}, {"TxtFile", "f.dat"}, {"TxtCD", " LAB1 "}, {"TxtRecord", "B2"}, {"TxtPtn", "1"},
      {"TxtFormat", "1"}},
     {{"FUJITSU", "Output", "1"}, {"FUJITSU", "Path", "/new/fujitsu"}, {"FUJITSU", "File", "f.dat"},
      {"FUJITSU", "Kensa", "LAB1"}, {"FUJITSU", "Record", "B2"}, {"FUJITSU", "OutPtn", "1"}, {"FUJITSU", "Format", "1"}}},
    {"FormOutYuyama", {{"ChkOutput", "1"}, {"TxtPath", "/new/yuyama"}, {"TxtFile", ""}, {"TxtKeta", ""}, {"TxtFormat", "1"}, {"TxtCD", "Y01"}},
     {{"YUYAMA", "Output", "1"}, {"YUYAMA", "Path", "/new/yuyama"}, {"YUYAMA", "File", ""}, {"YUYAMA", "Keta", "6"},
      {"YUYAMA", "Format", "1"}, {"YUYAMA", "Kensa", "Y01"}}},
    {"FormOutToshiba",
     {{"ChkOutput", "1"}, {"TxtPath", "/new/toshiba"}, {"TxtFile", "k.dat"}, {"TxtCD", "T2"}, {"TxtRecord", "A1"}, {"TxtOrder", "1"},
      {"TxtFormat", "1"}},
     {{"TOSHIBA", "Output", "1"}, {"TOSHIBA", "Path", "/new/toshiba"}, {"TOSHIBA", "File", "k.dat"},
      {"TOSHIBA", "Kensa", "T2"}, {"TOSHIBA", "Record", "A1"}, {"TOSHIBA", "Order", "1"}, {"TOSHIBA", "Format", "1"}}},
    {"FormOutQZ_Base",
     {{"ChkQZB", "0"}, {"TxtPathLabo", "<dir>"}, {"TxtPathGazou", ""}, {"ChkJDome", "1"}, {"TxtPathJDome", "<dir>"}},
     {{"QZ_Base", "Output", "0"}, {"QZ_Base", "PathLabo", "<dir>"}, {"QZ_Base", "PathGazou", ""},
      {"J-Dome", "Output", "1"}, {"J-Dome", "Path", "<dir>"}}},
    {"FormOut", {{"ChkOutput", "1"}, {"TxtPath", "/new/karte"}, {"TxtFile", ""}, {"TxtCD", " 1234 "}},
     {{"DSKARTE", "Output", "1"}, {"DSKARTE", "Path", "/new/karte"}, {"DSKARTE", "File", ""},
      {"DSKARTE", "GaichuCD", "1234"}},
     {{"DSKARTE", "GaichuCD", " 1234 "}}},
    {"FormOutJDome", {{"ChkOutput", "1"}, {"TxtPath", " /new/jdome "}, {"TxtName", " 新医院 "}, {"TxtCD", ""}},
     {{"J-Dome", "Output", "1"}, {"J-Dome", "Path", "/new/jdome"}, {"User", "HospName", "新医院"}, {"User", "HospCD", ""}},
     {{"User", "HospName", " 新医院 "}}},
};

// The file text with the values of `entries` put into their keys' lines.
std::string WithValues(const std::string& text, const std::vector<NtIni::Entry>& entries)
{
    // `section` carries the last header seen from line to line, because keys such as Output, Path
    // and File occur in many sections.
    std::string out, section;
    // Only "\n" is cut off, so each piece still ends in "\r".
    for (const std::string& line : qz::Split(text, '\n')) {
        // An empty piece, such as the one after the final "\n", would add a line the file does not
        // have. A blank line of the file is "\r" at this point and is therefore kept.
        if (line.empty()) continue;
        std::string l = line;
        // For "[SIMAZU]\r" the bracket is found at 7, so six characters are taken from position 1:
        // "SIMAZU".
        if (l.front() == '[') section = l.substr(1, l.find(']') - 1);
        // The "=" belongs to the match, so that "Path" does not hit "PathLabo=". The value
        // replaces the rest of the line, hence the "\r" put back: with Output=1 for SIMAZU,
        // "Output=0\r" becomes "Output=1\r". An entry whose key has no line in the text is not
        // added.
        for (const NtIni::Entry& e : entries)
            if (e.section == section && l.rfind(e.key + "=", 0) == 0) l = e.key + "=" + e.value + "\r";
        out += l + "\n";
    }
    return out;
}

// The base SettingsFile brings the temporary folder, the settings and the helpers that write and
// read the file. GoogleTest builds a new fixture for each test, so nothing carries over between
// tests, but windows opened within one test share the settings and the prompter.
struct OutputFormsTest : ::testing::Test, test::SettingsFile {
    // Stands in for the message boxes and records what was asked and shown. The records pile up
    // within a test, so the tests look at the last entry or clear a list before the step they
    // check. The windows hold its address; they are locals of the tests and so are gone before it.
    FakePrompter prompter;
    std::string folder;

    void SetUp() override
    {
        folder = (dir.root() / "out").string();
        // The folder has to exist on disk, because the QZ_Base window refuses folders that do not.
        fs::create_directories(folder);
    }
    // Blanks around the marker survive: " <dir> " becomes the folder with a blank on each side,
    // which one of the bad entries relies on.
    std::string Dir(std::string s) const { return qz::ReplaceAll(s, "<dir>", folder); }
    std::unique_ptr<OutputForm> Open(const char* name)
    {
        const OutputFormRow* row = FindOutputForm(name);
        // EXPECT rather than ASSERT, since the fatal form can only be used in functions that
        // return void. The name must be a known one, as the row is used directly afterwards.
        EXPECT_NE(row, nullptr) << name;
        return std::make_unique<OutputForm>(*row, settings, FormEnv{&prompter, {}});
    }
    void Type(OutputForm& form, const std::string& field, const std::string& text)
    {
        // Tick boxes are tried first, then edit boxes; a name that is neither fails the test
        // instead of being passed over. Any text but "1" clears a tick box. Text set in an edit
        // box is cut to the box's maximum length, which is why overlong values have to come from
        // the file.
        if (QCheckBox* c = form.tick(field)) c->setChecked(text == "1");
        else if (QLineEdit* e = form.box(field)) e->setText(QString::fromStdString(Dir(text)));
        else ADD_FAILURE() << "no box " << field;
    }
    void TypeAll(OutputForm& form, const Member& m)
    {
        for (const auto& [field, text] : m.edits) Type(form, field, text);
    }
    std::vector<NtIni::Entry> Expected(const Member& m) const
    {
        // Works on a copy, because the folder's path is known only once the fixture is set up and
        // the table is shared by all tests.
        std::vector<NtIni::Entry> out = m.written;
        for (NtIni::Entry& e : out) e.value = Dir(e.value);
        return out;
    }
};

TEST_F(OutputFormsTest, EachWindowWritesItsKeysAndLeavesTheRestOfTheFile)
{
    // Guards against a window being added without a row here, which the loop below could not
    // notice.
    ASSERT_EQ(kMembers.size(), OutputForms().size());
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.form);
        // Written anew for every window, so that the comparison of the whole file sees only this
        // window's changes.
        WriteIni(kIni);
        auto form = Open(m.form);
        // QFontInfo tells the font really in use, not the one asked for, so a missing font that
        // was silently replaced is caught.
        EXPECT_TRUE(QFontInfo(form->font()).family().startsWith("IPA"));
        TypeAll(*form, m);
        ASSERT_TRUE(form->update()) << prompter.last();
        EXPECT_EQ(prompter.questions.back(), "設定データを更新します");
        EXPECT_EQ(prompter.last(), "更新完了しました。");
        EXPECT_EQ(prompter.titles.back(), std::string(m.form) == "FormOutJDome" ? "J-DOME" : "QZ_Varnet");
        // The whole file is compared byte by byte, so comments, key order, line ends, other
        // sections and keys such as SendBtn are covered too. The expected text is built first and
        // then converted, since the file is CP932.
        EXPECT_EQ(FileBytes(), qz::ToCp932(WithValues(kIni, Expected(m))));
        // Memory follows the file, switch included, except for the texts held as typed (until the
        // next start). The fixed-record targets and the J-DOME folder hold what was written.
        for (const NtIni::Entry& e : Expected(m)) {
            // For the Shimadzu folder the file holds "/new/simazu" while memory is expected to
            // hold " /new/simazu "; for the Fujitsu code, which has no entry in heldAsTyped, both
            // hold "LAB1".
            std::string held = e.value;
            for (const NtIni::Entry& t : m.heldAsTyped)
                if (t.section == e.section && t.key == e.key) held = t.value;
            EXPECT_EQ(settings.Get(e.section, e.key), held) << e.section << "/" << e.key;
        }
    }
}

TEST_F(OutputFormsTest, CaptionIsTheFamilysAndTheSwitchShowsWhetherItIsOn)
{
    // Sections on in the file: BML and QZ_Base; the others are off. Every member is captioned
    // "出力設定"; only the linked-record window names its target.
    WriteIni(kIni);
    struct Case { const char* form; const char* caption; const char* tick; bool on; } cases[] = {
        {"FormOutShimadzu", "出力設定", "ChkOutput", false},
        {"FormOutMStation", "出力設定", "ChkOutput", true},
        {"FormOut", "出力設定", "ChkOutput", false},
        {"FormOutJDome", "出力設定", "ChkOutput", false},
        {"FormOutFujitsu", "出力設定", "ChkOutput", false},
        {"FormOutToshiba", "出力設定", "ChkOutput", false},
        {"FormOutQZ_Base", "出力設定（QZ_Base）", "ChkQZB", true},
    };
    for (const Case& c : cases) {
        auto form = Open(c.form);
        EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
        ASSERT_NE(form->tick(c.tick), nullptr) << c.form;
        EXPECT_EQ(form->tick(c.tick)->isChecked(), c.on) << c.form;
        EXPECT_EQ(form->tick(c.tick)->text(), "出力する");
    }
    // Switched off in the window, the target is off in the file and in memory at once.
    auto form = Open("FormOutMStation");
    Type(*form, "ChkOutput", "0");
    ASSERT_TRUE(form->update()) << prompter.last();
    EXPECT_EQ(settings.Get("BML", "Output"), "0");
    // A new NtIni reads the file itself, independent of the settings in memory. The default "?"
    // tells a missing key from one with an empty value.
    EXPECT_EQ(NtIni(dir.dataFolder()).GetValue("BML", "Output", "?"), "0");
    EXPECT_FALSE(Open("FormOutMStation")->tick("ChkOutput")->isChecked());
}

TEST_F(OutputFormsTest, FolderBoxesUseTheSmallerGothicAndTheOtherBoxesTheLarger)
{
    WriteIni(kIni);
    const std::tuple<const char*, const char*, double> cases[] = {
        {"FormOutFujitsu", "TxtPath", 9.75}, {"FormOutFujitsu", "TxtFile", 11.25}, {"FormOutFujitsu", "TxtCD", 11.25},
        {"FormOutQZ_Base", "TxtPathLabo", 9.75}, {"FormOutJDome", "TxtName", 11.25},
    };
    for (const auto& [name, box, points] : cases) {
        auto form = Open(name);
        ASSERT_NE(form->box(box), nullptr) << name << " " << box;
        // pointSizeF returns -1 for a font whose size was set in pixels, so this also requires the
        // boxes to set their size in points.
        EXPECT_DOUBLE_EQ(form->box(box)->font().pointSizeF(), points) << name << " " << box;
    }
}

TEST_F(OutputFormsTest, KeysOfANewSectionFollowTheWriteOrder)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.form);
        // With no section present, every section and key must be created, so their order in the
        // file is purely the order of writing. In the other save test the lines already exist and
        // the order would not show.
        WriteIni("; 空\r\n");
        auto form = Open(m.form);
        TypeAll(*form, m);
        ASSERT_TRUE(form->update()) << prompter.last();
        std::vector<NtIni::Entry> stored;
        for (NtIni::Entry& e : NtIni(dir.dataFolder()).ReadAll()) stored.push_back(std::move(e));
        std::vector<NtIni::Entry> expected = Expected(m);
        // Fatal, because the loop indexes both lists. Equal sizes also prove that no extra key was
        // written: the Yuyama window yields six entries, without the Order it only displays.
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(stored[i].section, expected[i].section);
            EXPECT_EQ(stored[i].key, expected[i].key);
            EXPECT_EQ(stored[i].value, expected[i].value);
        }
    }
}

TEST_F(OutputFormsTest, ABadEntryShowsItsMessageFocusesItsBoxAndWritesNothing)
{
    // "<ini>": the file holds the bad value (a box takes no more characters than its limit).
    struct Bad {
        // Selects both the window and the row of kMembers that fills its other boxes.
        const char* form;
        // The first entry must name the box whose file value is to survive when its text is
        // "<ini>": that box is left out when the valid values are typed.
        std::vector<std::pair<std::string, std::string>> edits;
        // The box expected to have the focus, with its text selected, after the refusal.
        const char* field;
        const char* message;
    };
    // The QZ_Base cases run with ChkQZB cleared by the valid row, so they also show that its
    // folders are tested while that target is switched off.
    const std::vector<Bad> cases = {
        {"FormOutShimadzu", {{"TxtPath", ""}}, "TxtPath", "出力フォルダを入力して下さい。"},
        {"FormOutFujitsu", {{"TxtCD", ""}}, "TxtCD", "外注先コードを入力して下さい。"},
        {"FormOutFujitsu", {{"TxtCD", "<ini>"}}, "TxtCD", "外注先コードは６桁までです。"},
        {"FormOutFujitsu", {{"TxtRecord", "A"}}, "TxtRecord", "レコード区分は２桁です。"},
        {"FormOutFujitsu", {{"TxtPtn", "2"}}, "TxtPtn", "出力パターンは０、１のみです。"},
        {"FormOutFujitsu", {{"TxtFormat", ""}}, "TxtFormat", "出力フォーマットを入力して下さい。"},
        {"FormOutYuyama", {{"TxtKeta", "11"}}, "TxtKeta", "患者ID桁数は０～１０、９９のみです。"},
        {"FormOutYuyama", {{"TxtFormat", "3"}}, "TxtFormat", "出力フォーマットは０～２のみです。"},
        {"FormOutYuyama", {{"TxtCD", ""}}, "TxtCD", "検査機関コードを入力して下さい。"},
        {"FormOutYuyama", {{"TxtCD", "<ini>"}}, "TxtCD", "検査機関コードは６桁までです。"},
        {"FormOutToshiba", {{"TxtRecord", ""}}, "TxtRecord", "レコード区分を入力して下さい。"},
        {"FormOutToshiba", {{"TxtOrder", "2"}}, "TxtOrder", "オーダ連携は０、１のみです。"},
        {"FormOutQZ_Base", {{"TxtPathGazou", "/no/such/folder"}}, "TxtPathGazou", "画像出力フォルダが存在しておりません。"},
        // Tested as typed: blanks name no folder, nor does an existing folder with blanks around it.
        {"FormOutQZ_Base", {{"TxtPathGazou", "   "}}, "TxtPathGazou", "画像出力フォルダが存在しておりません。"},
        {"FormOutQZ_Base", {{"TxtPathLabo", " <dir> "}}, "TxtPathLabo", "血液出力フォルダが存在しておりません。"},
        {"FormOutQZ_Base", {{"TxtPathJDome", "/no/such"}}, "TxtPathJDome", "J-Dome用　出力フォルダが存在しておりません。"},
        {"FormOutJDome", {{"TxtPath", ""}}, "TxtPath", "出力フォルダを入力して下さい。"},
        // The folder is asked for before the code.
        {"FormOut", {{"TxtPath", ""}, {"TxtCD", ""}}, "TxtPath", "出力フォルダを入力して下さい。"},
        {"FormOut", {{"TxtCD", ""}}, "TxtCD", "外注先コードを入力して下さい。"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(std::string(b.form) + " " + b.field);
        // The inner replacement gives Fujitsu a code of seven characters, one over the limit. The
        // outer one does the same for Yuyama, whose Kensa is the only empty one; the "\r" in the
        // pattern keeps it off the keys that have a value.
        WriteIni(qz::ReplaceAll(qz::ReplaceAll(kIni, "Kensa=OLD1", "Kensa=1234567"), "Kensa=\r", "Kensa=7654321\r"));
        const std::string before = FileBytes();
        auto form = Open(b.form);
        // Everything but the bad box gets a valid value, so that no earlier check stops the save
        // with another message. The Yuyama code cases depend on it too: the row types format "1",
        // whereas format "0" would let any code pass.
        for (const Member& m : kMembers)
            if (std::string(m.form) == b.form)
                for (const auto& [field, text] : m.edits)
                    if (field != b.edits[0].first) Type(*form, field, text);
        // Typed after the valid values, so a second bad entry, such as the empty code next to the
        // empty folder, replaces the valid one. "<ini>" leaves the box as it was loaded.
        for (const auto& [field, text] : b.edits)
            if (text != "<ini>") Type(*form, field, text);
        // Shown first, so that the check at the end can tell a window that stayed open from one
        // that closed.
        form->show();
        prompter.questions.clear();
        EXPECT_FALSE(form->update());
        EXPECT_EQ(prompter.last(), b.message);
        EXPECT_EQ(prompter.icons.back(), qz::detail::MsgIcon::Error);
        // The refusal has to come before the confirmation question; the list was cleared just
        // before the save.
        EXPECT_TRUE(prompter.questions.empty());
        // focusWidget gives the child that last took the focus within the window, so the check
        // does not depend on the window being the active one.
        EXPECT_EQ(form->focusWidget(), form->box(b.field));
        // The whole text is selected, ready to be typed over. For an empty box both sides are
        // empty.
        EXPECT_EQ(form->box(b.field)->selectedText(), form->box(b.field)->text());
        EXPECT_EQ(FileBytes(), before);
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(OutputFormsTest, BoxesCarryTheProgramsTitleTheRegistrysInItsInstallation)
{
    // The title of each window's boxes in an ordinary and in a registry installation ("2380" in a slot).
    struct Case { const char* form; const char* ordinary; const char* registry; } cases[] = {
        {"FormOutShimadzu", "QZ_Varnet", "J-DOME"}, {"FormOutFujitsu", "QZ_Varnet", "J-DOME"},
        {"FormOut", "QZ_Varnet", "J-DOME"}, {"FormOutQZ_Base", "QZ_Varnet", "J-DOME"},
        {"FormOutOther", "QZ_Varnet", "QZ_Varnet"}, {"FormOutJDome", "J-DOME", "J-DOME"},
    };
    // The outer loop rewrites the file once per installation; the windows of one pass then save
    // one after another into the same file.
    for (const bool registry : {false, true}) {
        // The registry variant only adds a section at the end, so both passes run on the same
        // output settings.
        WriteIni(std::string(kIni) + (registry ? "[MC3]\r\nMcd=2380\r\nName=J-DOME\r\n" : ""));
        for (const Case& c : cases) {
            auto form = Open(c.form);
            for (const Member& m : kMembers)
                if (std::string(m.form) == c.form) TypeAll(*form, m);
            // Without this, a save that showed no box would be judged by the title of the window
            // before it.
            prompter.titles.clear();
            EXPECT_TRUE(form->update()) << c.form;
            EXPECT_EQ(prompter.last(), "更新完了しました。");
            EXPECT_EQ(prompter.titles.back(), registry ? c.registry : c.ordinary) << c.form << " " << registry;
        }
    }
}

TEST_F(OutputFormsTest, YuyamaWidthAndCodeRules)
{
    WriteIni(kIni);
    auto form = Open("FormOutYuyama");
    // Format "0" takes any laboratory code; an empty width is filled with "6" even when a later
    // check fails.
    Type(*form, "TxtKeta", "");
    // "3" lies outside 0 to 2, so the save is refused after the width has been filled in.
    Type(*form, "TxtFormat", "3");
    EXPECT_FALSE(form->update());
    EXPECT_EQ(form->box("TxtKeta")->text(), "6");
    // The ends of the range 0 to 10 and the one value allowed beyond it; 11 is among the bad
    // entries.
    for (const char* keta : {"0", "1", "10", "99"}) {
        // Eight characters, over the limit of six that the other formats enforce. The code has to
        // come from the file, as the box would not take it when typed.
        WriteIni(qz::ReplaceAll(kIni, "Kensa=\r", "Kensa=12345678\r"));
        form = Open("FormOutYuyama");
        Type(*form, "TxtKeta", keta);
        Type(*form, "TxtFormat", "0");
        EXPECT_TRUE(form->update()) << keta << " " << prompter.last();
        EXPECT_EQ(settings.Get("YUYAMA", "Keta"), keta);
        // Saved whole, not cut to six characters.
        EXPECT_EQ(settings.Get("YUYAMA", "Kensa"), "12345678");
    }
    // Order is shown, never edited nor written.
    EXPECT_FALSE(form->box("TxtOrder")->isEnabled());
}

TEST_F(OutputFormsTest, ElectronicRecordWindowShowsItsUpdateButtonAndTakesSixCodeCharacters)
{
    WriteIni(kIni);
    auto form = Open("FormOut");
    form->show();
    QPushButton* update = form->updateButton();
    // The button sits inside a panel, so its corner is first converted to window coordinates.
    // contains on a rectangle demands that all of it lies inside, which fails if the window is too
    // low for the button.
    const QRect inWindow(update->mapTo(form.get(), QPoint(0, 0)), update->size());
    EXPECT_TRUE(form->rect().contains(inWindow)) << inWindow.bottom() << " " << form->height();
    EXPECT_EQ(form->box("TxtCD")->text(), "G1");
    EXPECT_EQ(form->box("TxtCD")->maxLength(), 6);
    // A code of blanks passes the check, is written empty and stays blanks in memory.
    Type(*form, "TxtCD", "   ");
    ASSERT_TRUE(form->update()) << prompter.last();
    EXPECT_EQ(NtIni(dir.dataFolder()).GetValue("DSKARTE", "GaichuCD", "?"), "");
    EXPECT_EQ(settings.Get("DSKARTE", "GaichuCD"), "   ");
}

TEST_F(OutputFormsTest, EmptyHeldValuesShowTheirDefaults)
{
    // The keys that are not in the file count as empty, so each box has to fall back on its
    // default.
    WriteIni("[FUJITSU]\r\nPath=/x\r\n");
    auto form = Open("FormOutFujitsu");
    EXPECT_EQ(form->box("TxtRecord")->text(), "A1");
    EXPECT_EQ(form->box("TxtPtn")->text(), "0");
    EXPECT_EQ(form->box("TxtFormat")->text(), "0");
    // A new section needs only a folder and a laboratory code.
    Type(*form, "TxtCD", "L1");
    EXPECT_TRUE(form->update()) << prompter.last();
    // Yuyama: an empty format and order switch show "0", the other empty settings empty boxes.
    WriteIni("[YUYAMA]\r\nPath=/y\r\n");
    auto yuyama = Open("FormOutYuyama");
    EXPECT_EQ(yuyama->box("TxtFormat")->text(), "0");
    EXPECT_EQ(yuyama->box("TxtOrder")->text(), "0");
    EXPECT_EQ(yuyama->box("TxtKeta")->text(), "");
    EXPECT_EQ(yuyama->box("TxtCD")->text(), "");
}

TEST_F(OutputFormsTest, AFolderOfBlanksOnlyIsStoredEmpty)
{
    // The folder box is asked for only when it is empty as typed; the file takes the trimmed text.
    WriteIni(kIni);
    auto form = Open("FormOutFujitsu");
    Type(*form, "TxtPath", "   ");
    ASSERT_TRUE(form->update()) << prompter.last();
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(NtIni(dir.dataFolder()).GetValue("FUJITSU", "Path", "?"), "");
    // Unlike the Shimadzu and QZ_Base windows, this one keeps the trimmed text in memory as well,
    // so the blanks are gone from both places.
    EXPECT_EQ(settings.Get("FUJITSU", "Path"), "");
}

TEST_F(OutputFormsTest, QzBaseHoldsItsFoldersAsTypedAndWritesThemTrimmed)
{
    // A folder whose name ends in a blank exists as typed: the file holds it trimmed, the sends of
    // this run use the folder that was tested.
    const std::string blank = (dir.root() / "labo ").string();
    fs::create_directories(blank);
    WriteIni(kIni);
    auto form = Open("FormOutQZ_Base");
    Type(*form, "TxtPathLabo", blank);
    // An empty folder is accepted here; only a text that names no existing folder is refused.
    Type(*form, "TxtPathGazou", "");
    // The folder in the file, /old/jdome, does not exist, so it is replaced with one that does.
    Type(*form, "TxtPathJDome", "<dir>");
    ASSERT_TRUE(form->update()) << prompter.last();
    EXPECT_EQ(NtIni(dir.dataFolder()).GetValue("QZ_Base", "PathLabo", "?"), qz::Trim(blank));
    EXPECT_EQ(settings.Get("QZ_Base", "PathLabo"), blank);
    EXPECT_EQ(settings.Get("QZ_Base", "PathGazou"), "");
    // Opened again, the window shows what the file holds.
    EXPECT_EQ(Open("FormOutQZ_Base")->box("TxtPathLabo")->text().toStdString(), qz::Trim(blank));
}

TEST_F(OutputFormsTest, QzBaseSwitchesBothTargetsOffAndOn)
{
    WriteIni(kIni);
    auto form = Open("FormOutQZ_Base");
    EXPECT_TRUE(form->tick("ChkQZB")->isChecked());
    EXPECT_FALSE(form->tick("ChkJDome")->isChecked());
    Type(*form, "ChkQZB", "0");
    Type(*form, "ChkJDome", "1");
    EXPECT_FALSE(form->update());   // the J-Dome folder of the file does not exist
    EXPECT_EQ(prompter.last(), "J-Dome用　出力フォルダが存在しておりません。");
    // The same window is used again: a refused save leaves it open with its entries, and
    // correcting the one box is enough.
    Type(*form, "TxtPathJDome", "<dir>");
    ASSERT_TRUE(form->update());
    EXPECT_EQ(settings.Get("QZ_Base", "Output"), "0");
    EXPECT_EQ(settings.Get("J-Dome", "Output"), "1");
    // The J-DOME window shows what was saved here, and switches back as it saves.
    form = Open("FormOutQZ_Base");
    EXPECT_FALSE(form->tick("ChkQZB")->isChecked());
    Type(*form, "ChkQZB", "1");
    Type(*form, "ChkJDome", "0");
    Type(*form, "TxtPathJDome", "<dir>");
    ASSERT_TRUE(form->update());
    EXPECT_EQ(settings.Get("QZ_Base", "Output"), "1");
    EXPECT_EQ(settings.Get("J-Dome", "Output"), "0");
    // Both windows edit the J-Dome section, so the folder saved from the QZ_Base window must turn
    // up here.
    auto jdome = Open("FormOutJDome");
    EXPECT_EQ(jdome->box("TxtPath")->text().toStdString(), folder);
}

TEST_F(OutputFormsTest, ToshibaOrderButtonOpensTheMapEditorAndSavesNothing)
{
    WriteIni(kIni);
    const std::string before = FileBytes();
    const OutputFormRow& row = *FindOutputForm("FormOutToshiba");
    // Opened without any action for the order editor; the button must then be left out altogether.
    OutputForm without(row, settings, FormEnv{&prompter, {}});
    // Finds the button by its text, or gives null if there is none. The cast on the last return is
    // needed because both returns must have the same type for the lambda's result to be deduced.
    auto caption = [](const OutputForm& f) {
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "オーダ情報設定") return b;
        return static_cast<QPushButton*>(nullptr);
    };
    EXPECT_EQ(caption(without), nullptr);
    int opened = 0;
    // The action only counts its calls, which shows that the button reaches it through the name
    // "FormOrderToshiba".
    OutputForm form(row, settings, FormEnv{&prompter, {}}, {{"FormOrderToshiba", [&](QWidget*) { ++opened; }}});
    // An unsaved change, to show below that opening the editor neither saves nor resets it.
    Type(form, "TxtOrder", "1");
    ASSERT_NE(caption(form), nullptr);
    // The switch's hint is as wide as the format's (3375 twips) and the button stands over its end.
    int hints = 0;
    for (QLabel* hint : form.findChildren<QLabel*>())
        if (hint->text() == "(１：する、０：しない）") {
            ++hints;
            // The sizes are in twips at 15 to the pixel: left 232, top 173, width 225 and height
            // 22.
            EXPECT_EQ(hint->geometry(), QRect(3480 / 15, 2595 / 15, 3375 / 15, 330 / 15));
            // Qt paints siblings in the order of the children list, so the hint must come before
            // the button; otherwise its end would cover the button.
            EXPECT_LT(hint->parentWidget()->children().indexOf(hint),
                      hint->parentWidget()->children().indexOf(caption(form)));
        }
    // Without the count, a hint with a changed text would skip the checks in the loop and the test
    // would still pass.
    EXPECT_EQ(hints, 1);
    caption(form)->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form.box("TxtOrder")->text(), "1");
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(OutputFormsTest, WindowsAreBuiltOfTheOwnerDrawnControls)
{
    WriteIni(kIni);
    for (const OutputFormRow& row : OutputForms()) {
        SCOPED_TRACE(row.name);
        // The action is handed to every window, so that the Toshiba window has its extra button
        // and that button is checked as well.
        OutputForm form(row, settings, FormEnv{&prompter, {}}, {{"FormOrderToshiba", [](QWidget*) {}}});
        EXPECT_TRUE(form.findChildren<QGroupBox*>().isEmpty());
        EXPECT_TRUE(form.findChildren<QComboBox*>().isEmpty());
        const auto panels = form.findChildren<controls::XPContainer*>();
        // Fatal, because panels[0] is used from here on.
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels[0]->Caption(), "設定");
        EXPECT_EQ(panels[0]->Theme(), 10);
        QStringList frames;
        for (const controls::WpXPLab* f : panels[0]->findChildren<controls::WpXPLab*>()) {
            frames << f->Caption();
            EXPECT_EQ(f->TextColor(), 0x00FF0000u);
        }
        QStringList groups;
        for (const OutputGroup& g : row.groups) groups << QString::fromStdString(g.caption);
        // Compared as lists, so the frames must have the captions of the row's groups in the same
        // order, with none missing or added.
        EXPECT_EQ(frames, groups);
        std::size_t folders = 0;
        // The comparison counts as 0 or 1, so this adds up the folder fields, each of which must
        // have its own browse button.
        for (const OutputField& f : row.fields) folders += f.kind == FieldKind::Folder;
        std::size_t browse = 0;
        for (QPushButton* b : form.findChildren<QPushButton*>()) {
            EXPECT_NE(qobject_cast<QmButtonXPSilver*>(b), nullptr) << b->text().toStdString();
            browse += b->text() == "参照";
        }
        EXPECT_EQ(browse, folders);
        EXPECT_EQ(form.updateButton()->parentWidget(), panels[0]);
        // Shown before the layout is examined, so that positions and visibility are those of the
        // open window.
        form.show();
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
}

TEST_F(OutputFormsTest, AMouseClickOnTheSilverUpdateButtonSaves)
{
    WriteIni(kIni);
    auto form = Open("FormOutDRS");
    form->show();
    Type(*form, "TxtPath", "/new/drs");
    // The spy must be connected before the click, as it records only signals sent after it was
    // created.
    QSignalSpy clicks(form->updateButton(), &QmButtonXPSilver::Click);
    QTest::mouseClick(form->updateButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(settings.Get("DRS", "Path"), "/new/drs");
    // A successful save closes the window as accepted; update was reached through the button here,
    // not called directly.
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(OutputFormsTest, CancelAndExitWriteNothing)
{
    WriteIni(kIni);
    const std::string before = FileBytes();
    auto form = Open("FormOutFujitsu");
    form->show();
    Type(*form, "TxtPath", "/changed");
    // Answers the confirmation question with no. All entries are valid, so the save gets as far as
    // that question.
    prompter.answers = {false};
    EXPECT_FALSE(form->update());
    EXPECT_EQ(prompter.questions.size(), 1u);
    // Declining is silent: neither a success nor an error message follows.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->box("TxtPath")->text(), "/changed");
    form->reject();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(settings.Get("FUJITSU", "Path"), "/old/fujitsu");
}

TEST_F(OutputFormsTest, AFileThatCannotBeWrittenKeepsFileMemoryAndWindow)
{
    WriteIni(kIni);
    const std::string before = FileBytes();
    auto form = Open("FormOutShimadzu");
    form->show();
    Type(*form, "TxtPath", "/new");
    // Declared outside the block, so that the result is still at hand once writing works again.
    bool saved;
    {
        // Lives only for the save; the block ends before the file is read back and compared.
        qz::test::FailingWrites readOnly(dir.dataFolder());
        saved = form->update();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(prompter.icons.back(), qz::detail::MsgIcon::Error);
    // Only a part of the message is looked for, so more text may stand around it.
    EXPECT_NE(prompter.last().find("設定ファイルに書き込めませんでした。"), std::string::npos);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(FileBytes(), before);
    // Memory must not run ahead of the file: had it been changed before the failed write, the new
    // folder would show here.
    EXPECT_EQ(settings.Get("SIMAZU", "Path"), "/old/simazu");
    EXPECT_EQ(settings.Get("SIMAZU", "Output"), "0");
}

TEST_F(OutputFormsTest, EnterOrEscInNoBoxOfAnyWindowPressesAButtonClosesOrWritesTheFile)
{
    for (const OutputFormRow& row : OutputForms()) {
        SCOPED_TRACE(row.name);
        WriteIni(kIni);
        const std::string before = FileBytes();
        auto form = Open(row.name.c_str());
        // Both sweeps run in this order on the same window before the loop body starts, since a
        // braced list is evaluated from left to right.
        for (const qz::test::EnterSweep& sweep : {qz::test::SweepEnter(*form), qz::test::SweepEscape(*form)}) {
            // A sweep that found no box would report no faults either, so at least one is
            // required.
            EXPECT_GE(sweep.boxes, 1);
            EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
        }
        // A question would mean that a key press had started a save. The list is not cleared
        // between windows, so a stray question also shows up in the rows that follow.
        EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
        EXPECT_EQ(FileBytes(), before);
    }
}

} // namespace
} // namespace qz::settings
