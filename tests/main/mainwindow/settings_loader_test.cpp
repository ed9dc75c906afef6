#include "main/mainwindow/SettingsLoader.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace qz::mainwindow;

namespace {

// The settings object with a marker for values the loader never set.
class MapSink : public qz::Settings {
public:
    std::string operator()(const std::string& sectionKey) const
    {
        auto dot = sectionKey.find('.');
        return Get(sectionKey.substr(0, dot), sectionKey.substr(dot + 1), "<unset>");
    }
};

struct LoaderFixture : ::testing::Test {
    qz::test::TempDataDir dir;
    fs::path data = dir.dataFolder();
    fs::path ini = data / "QZ_Varnet.ini";

    void SetUp() override { fs::create_directories(data); }

    LoaderInput Input() const
    {
        LoaderInput in;
        in.dataFolder = data;
        in.userName = "tester";
        in.firstSerialPort = [] { return std::string("1"); };
        in.windowLeft = 100.5f;
        in.windowTop = 37.0f;
        return in;
    }
    LoaderResult Load(MapSink& sink) const { return LoadSettings(Input(), sink); }

    // Writes a settings file from UTF-8 lines.
    void WriteIni(const fs::path& file, const std::string& utf8) const
    {
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += "\r\n";
            else crlf += c;
        }
        ASSERT_TRUE(qz::WriteFileAtomic(file, qz::ToCp932(crlf)));
    }
    std::string Value(const std::string& section, const std::string& key) const
    {
        return qz::NtIni(data).GetValue(section, key, "<absent>");
    }
};

std::string ReadAll(const fs::path& p)
{
    std::string b;
    qz::ReadFileBytes(p, b);
    return b;
}

std::string ExpectedFirstStart(const std::string& dataFolder)
{
    std::ifstream f(qz::test::Fixture("mainwindow/first_start.ini"));
    std::string line, out;
    while (std::getline(f, line)) {
        if (line.rfind("#", 0) == 0) continue;
        for (auto [from, to] : {std::pair<std::string, std::string>{"{DATA}", dataFolder},
                                {"{USER}", "tester"}}) {
            for (size_t at; (at = line.find(from)) != std::string::npos;) line.replace(at, from.size(), to);
        }
        out += line + "\r\n";
    }
    return qz::ToCp932(out);
}

} // namespace

TEST_F(LoaderFixture, FirstStartWritesEveryDefaultInOrderAndReadsThemBack)
{
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_TRUE(r.firstStart);
    EXPECT_FALSE(r.writeFailed);
    EXPECT_EQ(ReadAll(ini), ExpectedFirstStart(data.string()));

    EXPECT_EQ(r.appPath, data);
    EXPECT_TRUE(r.slotsRead);
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(r.slotDisabled[n]) << n;
    EXPECT_FALSE(r.sendButtonsShown);
    EXPECT_EQ(sink("User.ViewDisp"), "0");
    EXPECT_EQ(sink("User.DbPath"), data.string());
    EXPECT_EQ(sink("MC10.Name"), "機器10");
    EXPECT_EQ(sink("MC3.AddEntry2"), "0");
    EXPECT_EQ(sink("QZ_Base.Output"), "0");
    EXPECT_EQ(sink("DigiKar.Kaisya"), "halvemoor");
    EXPECT_EQ(sink("HITACHI.SinryoCD"), "01");
    EXPECT_EQ(sink("TAK.Output"), "0");   // written "0" at the first start, and read back
    EXPECT_EQ(sink("TAK.Kensa"), "");
    EXPECT_EQ(sink("NDSoft.Path"), "<unset>");  // not read while NDSoft is off

    // The second start finds nothing to write back and reads the same values.
    MapSink again;
    LoaderResult r2 = Load(again);
    EXPECT_FALSE(r2.firstStart);
    EXPECT_EQ(ReadAll(ini), ExpectedFirstStart(data.string()));
    auto a = again.All(), b = sink.All();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].value, b[i].value) << a[i].section << "." << a[i].key;
}

TEST_F(LoaderFixture, SlotOnePortComesFromTheFirstSerialPort)
{
    LoaderInput in = Input();
    in.firstSerialPort = [] { return std::string("/dev/ttyUSB0"); };
    MapSink sink;
    LoadSettings(in, sink);
    EXPECT_EQ(Value("MC1", "Port"), "/dev/ttyUSB0");
    EXPECT_EQ(Value("MC2", "Port"), "1");
}

// Empty-value rules: key read empty from an existing file -> value taken, value in the file after.
TEST_F(LoaderFixture, EmptyValueRulesPerSection)
{
    WriteIni(ini, "[User]\nMCCnt=2\nID_Folder=/keep\nID0=\nKanjaOutFile=/drs/kanja.txt\n[MC1]\nMcd=0011\nName=\n");
    MapSink sink;
    LoaderResult r = Load(sink);
    ASSERT_FALSE(r.firstStart);
    struct Case {
        const char* section;
        const char* key;
        std::string memory;
        std::string file;
    };
    const std::string d = data.string();
    const Case cases[] = {
        {"User", "JyusinDataPath2", d + "/QZ_CommOut2", d + "/QZ_CommOut2"},
        {"User", "DbPath", d, d},
        {"User", "ViewDisp", "1", "1"},
        {"User", "ViewDispInit", "1", "1"},
        {"User", "QZBaseNew", "0", "0"},
        {"User", "HospCD", "", "<absent>"},
        // Read by the order link 5 reader's set-up from the held settings.
        {"User", "KanjaOutFile", "/drs/kanja.txt", "/drs/kanja.txt"},
        {"User", "DispX", "", "<absent>"},
        {"User", "ID0", "0", "0"},
        {"User", "ID_Folder", "", "/keep"},  // emptied in memory only
        {"User", "IDEntry", "0", "0"},
        {"BarCode", "BarDpi", "6", "6"},
        {"BarCode", "BarStyle", "3", "3"},
        {"BarCode", "BarPrinter", "", "<absent>"},
        {"Label", "LabelOut", "1", "1"},
        {"Label", "LabelPrinter", "", "<absent>"},
        {"MC1", "Log", "1", "1"},
        {"MC1", "Protocol", "2", "2"},
        {"MC1", "TCPIP_Use", "0", "<absent>"},
        {"MC1", "Interval", "", ""},
        {"MC1", "OrderPathRosyu", "", ""},
        {"MC1", "Name", "", ""},
        {"MC2", "HbA1c", "1", "1"},  // a missing slot section reads as empty keys
        {"MC2", "DataCnt", "<unset>", "<absent>"},
        {"WOLF", "Output", "0", "<absent>"},
        {"WOLF", "SendBtnName", "送信(個別)", "<absent>"},
        {"WOLF2", "KensaKaisya", "HVM", "<absent>"},
        {"FUJITSU", "Record", "A1", "<absent>"},
        {"FUJITSU", "FileAddYmd", "0", "<absent>"},
        {"HITACHI2", "Keta", "5", "<absent>"},
        {"SECOM", "Keta", "0", "<absent>"},
        {"MEDICOM", "KaisyaCnt", "0", "<absent>"},
    };
    for (const Case& c : cases) {
        std::string k = std::string(c.section) + "." + c.key;
        EXPECT_EQ(sink(k), c.memory) << k;
        EXPECT_EQ(Value(c.section, c.key), c.file) << k;
    }
    EXPECT_EQ(r.idLabel, IdLabel::PatientId);
    EXPECT_FALSE(r.slotDisabled[1]);  // 0011 is configured
    EXPECT_TRUE(r.slotDisabled[2]);
}

TEST_F(LoaderFixture, AnEmptyFileIsNoFirstStartAndGetsTheWrittenBackKeys)
{
    ASSERT_TRUE(qz::WriteFileAtomic(ini, ""));
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_FALSE(r.firstStart);
    // No MCCnt: no slot section is read.
    EXPECT_FALSE(r.slotsRead);
    EXPECT_EQ(sink("MC1.Log"), "<unset>");
    EXPECT_EQ(Value("MC1", "Log"), "<absent>");
    EXPECT_EQ(Value("User", "Open"), "0");
    EXPECT_EQ(Value("User", "ViewDisp"), "1");
    EXPECT_EQ(Value("BarCode", "BarStyle"), "3");
    EXPECT_EQ(Value("User", "MCCnt"), "<absent>");
    EXPECT_EQ(Value("User", "HospCD"), "<absent>");

    // A value stored with blanks around it is read without them.
    WriteIni(ini, "[User]\nOpen= 1 \n");
    MapSink again;
    Load(again);
    EXPECT_EQ(again("User.Open"), "1");
}

TEST_F(LoaderFixture, CodeDependentSlotKeysAndTheSlotGate)
{
    WriteIni(ini, "[User]\nMCCnt=3\n[MC1]\nMcd=1460\nDataCnt=0\nComment=\n[MC2]\nMcd=2580\n"
                  "[MC3]\nMcd=2850\nDataCnt=0\n[MC4]\nMcd=0010\nName=機器10\n[MC5]\nMcd=0010\nName=X\n");
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_EQ(Value("MC1", "DataCnt"), "18");
    EXPECT_EQ(sink("MC1.DataCnt"), "18");
    EXPECT_EQ(Value("MC1", "Comment"), "");  // read only for 2580
    EXPECT_EQ(Value("MC2", "Comment"), "1");
    EXPECT_EQ(Value("MC3", "Comment"), "<absent>");
    EXPECT_EQ(Value("MC3", "DataCnt"), "0");
    EXPECT_TRUE(r.slotDisabled[4]);
    EXPECT_FALSE(r.slotDisabled[5]);

    WriteIni(ini, "[User]\nMCCnt=abc\n");
    MapSink none;
    LoaderResult r2 = Load(none);
    EXPECT_FALSE(r2.slotsRead);
    EXPECT_EQ(none("MC1.Mcd"), "<unset>");
    EXPECT_EQ(Value("MC1", "Log"), "<absent>");
}

TEST_F(LoaderFixture, ConfiguredSlotRule)
{
    struct Case { const char* mcd; const char* name; bool configured; } cases[] = {
        {"", "", false}, {"0009", "a", false}, {"001", "a", false}, {"0010", "機器10", false},
        {"0010", "機器", true}, {"0011", "", true}, {"9", "", true}, {"010", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsConfiguredSlot(c.mcd, c.name), c.configured) << c.mcd;
}

TEST_F(LoaderFixture, AppPathRedirectsLaterKeysAndEmptyFallsBackToTheDataFolder)
{
    fs::path other = dir.root() / "elsewhere";
    fs::create_directories(other);
    WriteIni(ini, "[User]\nMCCnt=x\nJyusinDataPath=/in/data\nAppPath=" + other.string() + "\n");
    WriteIni(other / "QZ_Varnet.ini", "[User]\nDbPath=/db\nViewFont=12\nJyusinDataPath=/ignored\n");
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_EQ(r.appPath, other);
    EXPECT_EQ(sink("User.JyusinDataPath"), "/in/data");
    EXPECT_EQ(sink("User.DbPath"), "/db");
    EXPECT_EQ(sink("User.ViewFont"), "12");
    // Write-backs after AppPath go to the other file.
    EXPECT_EQ(qz::NtIni(other).GetValue("User", "ViewDisp", "<absent>"), "1");
    EXPECT_EQ(Value("User", "ViewDisp"), "<absent>");

    WriteIni(ini, "[User]\nMCCnt=x\nAppPath=\n");
    MapSink empty;
    LoaderResult r2 = Load(empty);
    EXPECT_EQ(r2.appPath, data);
    EXPECT_EQ(empty("User.DbPath"), data.string());
    EXPECT_EQ(Value("User", "DbPath"), data.string());
}

// A data folder named with a character CP932 cannot hold, saved in the settings, is found again at
// the next start.
TEST_F(LoaderFixture, ADataFolderCp932CannotNameIsFoundAgain)
{
    const fs::path other = dir.root() / "データ😀";
    fs::create_directories(other);
    WriteIni(ini, "[User]\nMCCnt=x\n");
    ASSERT_TRUE(qz::NtIni(data).WriteValue("User", "AppPath", other.string()));
    WriteIni(other / "QZ_Varnet.ini", "[User]\nDbPath=/db\n");
    MapSink sink;
    const LoaderResult r = Load(sink);
    EXPECT_EQ(r.appPath, other);
    EXPECT_EQ(sink("User.DbPath"), "/db");
    EXPECT_EQ(qz::NtIni(other).GetValue("User", "ViewDisp", "<absent>"), "1");
}

TEST_F(LoaderFixture, LongFolderValuesAreNotCut)
{
    std::string longPath = "/" + std::string(300, 'p');
    WriteIni(ini, "[User]\nMCCnt=x\nJyusinDataPath=" + longPath + "\n");
    MapSink sink;
    Load(sink);
    EXPECT_EQ(sink("User.JyusinDataPath"), longPath);
}

TEST_F(LoaderFixture, AHugeLineOfAnUnknownKeyIsKeptAndTheRestLoadsAsUsual)
{
    // One line of 20 MB, an unknown key among the site's settings; the keys written back at the
    // start (missing ones) go round it.
    const std::string huge(20 << 20, 'x');
    WriteIni(ini, "[User]\nMCCnt=1\nAppPath=" + data.string() + "\nJunk=" + huge + "\n[MC1]\nMcd=1900\nName=血球\n");
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_FALSE(r.firstStart);
    EXPECT_FALSE(r.writeFailed);
    EXPECT_EQ(sink("MC1.Mcd"), "1900");
    EXPECT_EQ(sink("MC1.Name"), "血球");
    EXPECT_EQ(Value("MC1", "Log"), "1");  // written back: missing in the file
    const std::string bytes = ReadAll(ini);
    EXPECT_NE(bytes.find("\r\nJunk=" + huge + "\r\n"), std::string::npos);
}

TEST_F(LoaderFixture, IdEntryControlsTheIdLabel)
{
    WriteIni(ini, "[User]\nMCCnt=x\nIDEntry=1\n");
    MapSink a;
    LoaderResult r = Load(a);
    EXPECT_EQ(r.idLabel, IdLabel::ReceptionNo);
    EXPECT_TRUE(r.hideRegisterCheck);
    WriteIni(ini, "[User]\nMCCnt=x\nIDEntry=2\n");
    MapSink b;
    LoaderResult r2 = Load(b);
    EXPECT_EQ(r2.idLabel, IdLabel::Unchanged);
    EXPECT_FALSE(r2.hideRegisterCheck);
}

TEST_F(LoaderFixture, SendButtonsTakeTheLastSectionThatAsksForThem)
{
    struct Case {
        std::string ini;
        bool shown;
        std::string caption;
    } cases[] = {
        {"", false, ""},
        {"[WOLF]\nSendBtn= 1 \n", true, "送信(個別)"},
        {"[WOLF]\nSendBtn=1\nSendBtnName=W\n[DSKARTE]\nSendBtn=1\nSendBtnName=D\n", true, "D"},
        {"[WOLF]\nSendBtn=1\nSendBtnName=W\n[DSKARTE]\nSendBtn=0\nSendBtnName=D\n", true, "W"},
        {"[TOSHIBA]\nSendBtn=1\nSendBtnName=A\n[Kenshin3]\nSendBtn=1\n", true, "送信(個別)"},
        {"[DigiKar]\nSendBtn=1\n", true, "送信(ﾃﾞｼﾞｶﾙ)"},
        {"[NDSoft]\nOutput=0\nSendBtn=1\n", false, ""},
        {"[NDSoft]\nOutput=1\nSendBtn=1\n", true, "送信(個別)"},
        {"[WOLF]\nSendBtn=2\n", false, ""},
    };
    for (const Case& c : cases) {
        WriteIni(ini, "[User]\nMCCnt=x\n" + c.ini);
        MapSink sink;
        LoaderResult r = Load(sink);
        EXPECT_EQ(r.sendButtonsShown, c.shown) << c.ini;
        if (c.shown) EXPECT_EQ(r.sendButtonsCaption, c.caption) << c.ini;
    }
}

TEST_F(LoaderFixture, TargetSectionRules)
{
    WriteIni(ini, "[User]\nMCCnt=x\n[MEDICOM]\nKaisyaCnt=12\n"
                  "KaisyaIn1=A\nKaisyaIn10=J\nKaisyaIn11=K\n"
                  "[FUJITSU]\nFilePT=1\nFileAddYmd=1\n[HITACHI2]\nSinryoCD=99\n"
                  "[Kenshin]\nLaboFolder=/srv/divedo\nLocalServer=http://127.0.0.1:8080\nImageEditor=/usr/bin/gimp\n"
                  "[TAK]\nOutput=1\nPath=/srv/tak\nFile=tak.txt\nKensa=TK2\n");
    MapSink sink;
    Load(sink);
    EXPECT_EQ(sink("MEDICOM.KaisyaCnt"), "12");
    EXPECT_EQ(sink("MEDICOM.KaisyaIn1"), "A");
    EXPECT_EQ(sink("MEDICOM.KaisyaIn10"), "J");
    EXPECT_EQ(sink("MEDICOM.KaisyaIn11"), "<unset>");
    EXPECT_EQ(sink("FUJITSU.FilePTFix"), "fujitsu");
    EXPECT_EQ(sink("FUJITSU.FileAddYmd"), "0");  // "1" with no File
    EXPECT_EQ(sink("HITACHI.SinryoCD"), "01");   // HITACHI2's own key has no effect
    EXPECT_EQ(sink("HITACHI2.SinryoCD"), "<unset>");
    // The forms' hand-over settings are held although the section's Output is off.
    EXPECT_EQ(sink("Kenshin.LaboFolder"), "/srv/divedo");
    EXPECT_EQ(sink("Kenshin.LocalServer"), "http://127.0.0.1:8080");
    EXPECT_EQ(sink("Kenshin.ImageEditor"), "/usr/bin/gimp");
    // TAK's switch, folder, file name and code are read as the file gives them.
    EXPECT_EQ(sink("TAK.Output"), "1");
    EXPECT_EQ(sink("TAK.Path"), "/srv/tak");
    EXPECT_EQ(sink("TAK.File"), "tak.txt");
    EXPECT_EQ(sink("TAK.Kensa"), "TK2");
}

TEST_F(LoaderFixture, AnUnwritableFileIsAFirstStartEveryTime)
{
    // A folder in the file's place: nothing can be written there, even by root.
    fs::create_directories(ini);
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_TRUE(r.firstStart);
    EXPECT_TRUE(r.writeFailed);
    // What reading gives: the default of a key whose empty value is replaced, empty for the rest
    // (no slot section is read without MCCnt).
    EXPECT_EQ(sink("User.MCCnt"), "");
    EXPECT_FALSE(r.slotsRead);
    EXPECT_EQ(sink("User.ViewDisp"), "1");
    EXPECT_EQ(sink("User.PrintMode"), "");
    EXPECT_EQ(sink("BarCode.BarStyle"), "3");
}

TEST_F(LoaderFixture, AFileOfGarbageIsCopiedBeforeItIsWrittenAndReported)
{
    // Random bytes with a readable key among them: what can be read is used, the rest is defaults.
    std::string garbage;
    unsigned seed = 7;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::string original = garbage + "\r\n[User]\r\nMCCnt=2\r\n" + garbage;
    ASSERT_TRUE(qz::WriteFileAtomic(ini, original));
    MapSink sink;
    LoaderResult r = Load(sink);
    ASSERT_EQ(r.unreadableFiles.size(), 1u);
    EXPECT_EQ(r.unreadableFiles[0].first, ini);
    EXPECT_EQ(ReadAll(r.unreadableFiles[0].second), original);
    EXPECT_EQ(sink("User.MCCnt"), "2");
    EXPECT_NE(ReadAll(ini), original);  // the defaults were added

    // The copy keeps the file as first found; a later start reports it again without replacing it.
    MapSink again;
    LoaderResult r2 = Load(again);
    ASSERT_EQ(r2.unreadableFiles.size(), 1u);
    EXPECT_EQ(ReadAll(r2.unreadableFiles[0].second), original);

    // A sound file is not reported.
    WriteIni(ini, "[User]\nMCCnt=x\n");
    MapSink fine;
    EXPECT_TRUE(Load(fine).unreadableFiles.empty());
}

// A settings file an editor saved as UTF-8 with its mark: read as the text it is, the user's
// values take effect, no copy is made aside, and what start-up adds goes into the user's own
// sections in the same form (never a second [User] of defaults behind them).
TEST_F(LoaderFixture, AFileSavedAsUtf8WithItsMarkIsReadAsWritten)
{
    const std::string original = "\xEF\xBB\xBF[User]\r\nMCCnt=1\r\nHospName=検査室１\r\n[MC1]\r\nMcd=2160\r\nName=血球計数\r\n";
    ASSERT_TRUE(qz::WriteFileAtomic(ini, original));
    MapSink sink;
    LoaderResult r = Load(sink);
    EXPECT_TRUE(r.unreadableFiles.empty());
    EXPECT_FALSE(r.firstStart);
    EXPECT_EQ(sink("User.MCCnt"), "1");
    EXPECT_EQ(sink("User.HospName"), "検査室１");
    EXPECT_EQ(sink("MC1.Name"), "血球計数");
    const std::string after = ReadAll(ini);
    EXPECT_EQ(after.rfind("\xEF\xBB\xBF[User]\r\nMCCnt=1\r\nHospName=検査室１\r\n", 0), 0u);
    std::size_t users = 0;
    for (std::size_t at = after.find("[User]"); at != std::string::npos; at = after.find("[User]", at + 1)) ++users;
    EXPECT_EQ(users, 1u);
    EXPECT_NE(after.find("Name=血球計数\r\n"), std::string::npos);
    EXPECT_TRUE(qz::ConvertText(after.substr(3), "UTF-8", "UTF-8").has_value());
}
