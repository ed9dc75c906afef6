#include "main/settings/KikiSlotTable.h"

#include "capture/shell/SlotSettingsReader.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/settings/SettingsFile.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;

struct KikiSlotTableTest : ::testing::Test, test::SettingsFile {};

// A master row as the instrument master gives it: name, line settings, entry mode, code, ETC1..10.
std::array<std::string, 51> Master(const std::string& name, const std::string& code)
{
    std::array<std::string, 51> m{};
    m[1] = name;
    m[2] = "1"; m[3] = "9600"; m[4] = "8"; m[5] = "1"; m[6] = "n"; m[7] = "N"; m[8] = "100";
    m[11] = "0"; m[12] = code;
    m[13] = "短名"; m[14] = "0"; m[15] = "5"; m[16] = ""; m[21] = "0"; m[22] = "0";
    return m;
}

TEST_F(KikiSlotTableTest, LoadTakesConfiguredSlotsAndTheirCodesKeysOnly)
{
    WriteIni("[MC1]\nMcd=0005\nName=機器1\nFullName=Old\nPort=3\n"
             "[MC2]\nMcd=1450\nName=U\nFullName=Unex\nOutPtn=2\nKaisya=ACME\nDataCnt=19\n"
             "[MC3]\nMcd=0010\nName=機器10\n"
             "[MC4]\nMcd=0010\nName=Real\nFullName=Ten\n"
             "[MC5]\nMcd=0150\nName=C\nFullName=Cell\nKaisya=K\nOutPtn=1\nOrderPT2=3\n");
    KikiSlotTable t;
    t.Load(settings);
    struct Case { int slot; int col; const char* value; } cases[] = {
        {1, InUse, "0"}, {1, Mcd, ""}, {1, Port, ""}, {3, InUse, "0"},
        {2, InUse, "1"}, {2, FullName, "Unex"}, {2, OutPtnPdfJpg, "0"}, {2, OutPtnCsvJpgPdf, "2"},
        {2, OutPtnCsvTxt, "0"}, {2, Kaisya, ""}, {2, DataCnt, ""},
        {4, InUse, "1"}, {4, Mcd, "0010"}, {4, FullName, "Ten"},
        {5, Kaisya, ""}, {5, OutPtnPdfJpg, ""}, {5, OutPtnCsvJpgPdf, ""}, {5, OutIP, ""}, {5, OrderPT2, "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.cell(c.slot, c.col), c.value) << c.slot << "/" << KeyOf(c.col);
    EXPECT_EQ(t.currentSlot(), 5);
    EXPECT_EQ(t.changed(), "");
}

TEST_F(KikiSlotTableTest, EditSaveAndReadBack)
{
    fs::path out = dir.root() / "out";
    fs::create_directories(out);
    WriteIni("[User]\nMCCnt=3\n"
             "[MC1]\nMcd=1490\nName=C\nFullName=Cube\nOutPtn=1\n"
             "[MC2]\nMcd=1450\nName=U\nFullName=Unex\nPort=/dev/ttyUSB0\nBaudRate=2400\nOutPtn=2\nIDEntry=0\n"
             "InData=" + out.string() + "/\nInterval= 5 \nMeisaiOut=1\nLog=1\nOrderPT2=0\n"
             "[MC5]\nMcd=10\nName=T\nFullName=Ten\nIDEntry=2\nOrderPT=0\nOrderPT2=0\n");
    KikiSlotTable t;
    t.Load(settings);
    t.reset(1);
    t.setCurrentSlot(2);
    t.edit(OutPtnPdfJpg, "1");  // not the column of 1450
    t.edit(OrderPT, "0");
    t.edit(OrderPath, "/stale");
    EXPECT_EQ(t.changed(), "1");

    std::string message;
    bool asked = false;
    ASSERT_EQ(t.Save(settings, message, [&] { return asked = true; }), SaveResult::Saved) << message;
    EXPECT_TRUE(asked);
    EXPECT_EQ(t.changed(), "0");

    struct Case { const char* section; const char* key; std::string value; } cases[] = {
        {"MC1", "Mcd", "0001"}, {"MC1", "FullName", "機器1"}, {"MC1", "Name", "機器1"}, {"MC1", "Port", "1"},
        {"MC1", "Parity", "n"}, {"MC1", "Interval", "0"}, {"MC1", "LaboOut", ""},
        {"MC1", "OutPtn", "1"},  // a freed slot keeps the keys a free slot does not write
        {"MC1", "OutIP", "<missing>"},
        {"MC2", "Mcd", "1450"}, {"MC2", "Port", "/dev/ttyUSB0"}, {"MC2", "OutPtn", "2"},
        {"MC2", "InData", out.string()}, {"MC2", "Interval", "5"}, {"MC2", "MeisaiOut", "0"},
        {"MC2", "OrderPath", ""}, {"MC2", "Kaisya", "<missing>"}, {"MC2", "OutIngaiPath", ""},
        {"MC5", "Mcd", "0010"}, {"MC5", "OutPtn", "<missing>"},
        {"MC10", "Mcd", "0010"}, {"MC10", "Name", "機器10"}, {"MC10", "Port", "10"},
        {"User", "MCCnt", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.section, c.key), c.value) << c.section << "." << c.key;
        if (c.value != "<missing>") EXPECT_EQ(settings.Get(c.section, c.key), c.value) << c.section << "." << c.key;
    }

    // The capture program reads the saved slot.
    capture::CaptureContext ctx;
    ctx.baseFolder = dir.dataFolder().string();
    ctx.slot = "2";
    ctx.mcd = "1450";
    shell::ReadSlotSettings(NtIni(dir.dataFolder()), ctx);
    EXPECT_EQ(ctx.settings.port, "/dev/ttyUSB0");
    EXPECT_EQ(ctx.settings.baudRate, 2400);
    EXPECT_EQ(ctx.settings.outPtn, "2");

    // Opening the window again shows what was saved.
    KikiSlotTable again;
    again.Load(settings);
    EXPECT_FALSE(again.inUse(1));
    EXPECT_EQ(again.cell(2, InData), out.string());
    EXPECT_EQ(again.cell(5, Mcd), "0010");
    EXPECT_EQ(again.currentSlot(), 5);
}

TEST_F(KikiSlotTableTest, ClearAllSavesThePlaceholders)
{
    WriteIni("[User]\nMCCnt=1\n[MC3]\nMcd=0260\nName=S\nFullName=Spiro\nPort=/dev/ttyS0\n");
    KikiSlotTable t;
    t.Load(settings);
    t.setCurrentSlot(1);  // a free slot takes no edits
    t.edit(Name, "x");
    EXPECT_EQ(t.cell(1, Name), "");
    EXPECT_EQ(t.changed(), "");
    t.clearAll();
    EXPECT_EQ(t.changed(), "1");
    std::string message;
    ASSERT_EQ(t.Save(settings, message), SaveResult::Saved);
    EXPECT_EQ(Stored("MC3", "Mcd"), "0003");
    EXPECT_EQ(Stored("MC3", "Port"), "3");
    EXPECT_EQ(Stored("User", "MCCnt"), "0");
    t.Load(settings);
    EXPECT_EQ(t.currentSlot(), 0);
}

TEST_F(KikiSlotTableTest, AddedInstrumentsFillFreeSlotsAndDuplicatesAreFound)
{
    WriteIni("[MC2]\nMcd=0150\nName=C\nFullName=Cell\n");
    KikiSlotTable t;
    t.Load(settings);
    EXPECT_EQ(t.addInstrument("0150", Master("Cell B", "0150")), 1);
    EXPECT_EQ(t.currentSlot(), 1);
    const std::pair<int, int> pair{1, 2};
    EXPECT_EQ(t.duplicate(), pair);
    struct Case { int col; const char* value; } cases[] = {
        {InUse, "1"}, {Mcd, "0150"}, {FullName, "Cell B"}, {Name, "短名"}, {BaudRate, "9600"}, {Parity, "n"},
        {StopBits, "1"}, {Interval, "5"}, {OrderKey, "0150"}, {OrderKey2, "0150"}, {DataCnt, "18"},
        {Protocol, "2"}, {RefrecsHz, "3"}, {Comment, "1"}, {Log, "1"}, {Tusin, "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.cell(1, c.col), c.value) << KeyOf(c.col);
    for (int n = 3; n <= kSlotCount; ++n) EXPECT_EQ(t.addInstrument("0260", Master("S", "0260")), n);
    EXPECT_EQ(t.addInstrument("0260", Master("S", "0260")), 0);  // every slot in use

    EXPECT_EQ(t.reset(2), "0150");
    EXPECT_FALSE(t.inUse(2));
    EXPECT_EQ(t.cell(2, FullName), "");
    EXPECT_EQ(t.currentSlot(), kSlotCount);
}

TEST_F(KikiSlotTableTest, TheFirstBadEntryIsReportedAndNothingIsWritten)
{
    WriteIni("[User]\nMCCnt=0\n");
    const std::string before = FileBytes();
    // Folders below /ok exist.
    auto exists = [](const fs::path& p) { return p.string().starts_with("/ok"); };
    struct Case {
        const char* code;
        std::vector<std::pair<int, std::string>> edits;
        const char* message;  // after "【Inst"
    } cases[] = {
        {"0260", {{Name, "  "}}, "】表示名称を入力してください。"},
        {"0260", {{IDEntry, "4"}}, "】このID入力方法は選択できません。"},
        {"0260", {{Print, "1"}}, "】プリントデバイスを選択してください。"},
        {"0260", {{AddEntry, "1"}}, "】追加項目名称を入力してください。"},
        {"0260", {{Wav, "1"}}, "】サウンドファイルを選択してください。"},
        {"0260", {{IDEntry, "3"}}, "】ID入力方法をオーダに設定した場合オーダ入力・選択してください。"},
        {"0260", {{IDEntry, "3"}, {OrderPT2, "2"}, {OrderPath2, "/missing"}}, "】オーダフォルダ2が存在しておりません。"},
        {"0260", {{OrderPT, "1"}}, "】オーダフォルダを入力・選択してください。"},
        {"0260", {{AddEntry2, "1"}}, "】追加項目名称2を入力してください。"},
        {"1020", {}, "】機器からの出力フォルダを選択してください。"},
        {"1020", {{InData, "/nope"}}, "】機器からの出力フォルダが存在しておりません。"},
        {"1020", {{InData, "/ok"}, {Interval, "abc"}}, "】チェック間隔を数字で指定して下さい。"},
        // A number typed in full-width digits is a number, but not a half-width one.
        {"1020", {{InData, "/ok"}, {Interval, "５"}}, "】チェック間隔は半角で指定してください。"},
        {"0260", {{TCPIP_Use, "1"}, {RemotePort, "８０"}}, "】リモートポートは半角で指定してください。"},
        {"0260", {{TCPIP_Use, "1"}, {LocalPort, "７００００"}}, "】ローカルポートは0～65535で指定して下さい。"},
        {"1410", {{InData, "/ok"}}, "】XMLファイル出力フォルダ(IDEXX用)を選択してください。"},
        {"9015", {{InData, "/ok"}}, "】会社名を入力してください。"},
        {"9017", {{InData, "/ok"}}, "】QZ_Baseへの出力フォルダを選択してください。"},
        {"0260", {{TCPIP_Use, "1"}, {LocalPort, "70000"}}, "】ローカルポートは0～65535で指定して下さい。"},
        {"0260", {{TCPIP_Use, "1"}, {RemotePort, "x"}}, "】リモートポートを数字で指定して下さい。"},
        {"0260", {{TCPIP_Use, "1"}}, "】ローカルIPアドレスを入力して下さい。"},
        {"0260", {{TCPIP_Use, "1"}, {LocalIP, " "}, {LocalPort, "1"}, {RemoteIP, "h"}, {RemotePort, "2"}, {TCPIP, ""}},
         "】サーバ・クライアントを選択して下さい。"},
        {"2190", {{InData, "/ok"}, {OrderXS, "1"}}, "】オーダ連携フォルダを選択してください。"},
        {"2200", {{InData, "/ok"}, {OrderPathRosyu, "/gone"}}, "】患者情報連携フォルダが存在しておりません。"},
        {"2675", {{InData, "/ok"}, {OutPtnPdfJpg, ""}}, "】出力形式を選択して下さい。"},
    };
    for (const Case& c : cases) {
        KikiSlotTable t(exists);
        t.addInstrument(c.code, Master("Inst", c.code));
        for (const auto& [col, value] : c.edits) t.edit(col, value);
        std::string message;
        EXPECT_EQ(t.Save(settings, message), SaveResult::CheckFailed) << c.message;
        EXPECT_EQ(message, std::string("【Inst") + c.message);
        EXPECT_EQ(t.changed(), "1");
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(settings.Get("User", "MCCnt"), "0");

    // The local port's half-width message is shown without the slot's name.
    {
        KikiSlotTable t(exists);
        t.addInstrument("0260", Master("Inst", "0260"));
        t.edit(TCPIP_Use, "1");
        t.edit(LocalPort, "８０");
        std::string message;
        EXPECT_EQ(t.Save(settings, message), SaveResult::CheckFailed);
        EXPECT_EQ(message, "ローカルポートは半角で指定してください。");
    }

    // A value that is no number at all ends the check with its own result, naming the slot's key.
    KikiSlotTable t(exists);
    t.addInstrument("0260", Master("Inst", "0260"));
    t.edit(IDEntry, "x");
    const CheckResult unreadable = t.InputItemCheck();
    EXPECT_EQ(unreadable.result, 2);
    EXPECT_EQ(unreadable.message, "型が一致しません。\n【Inst】MC1 の IDEntry の値「x」は数字ではありません。");
}

TEST_F(KikiSlotTableTest, AFileOfAnOlderVersionWithoutSomeSlotKeys)
{
    // Slot 2 lacks IDEntry, OrderPT and OrderPT2 in the file. The order links read as none, as the
    // start-up reads them; the entry mode has no such default, so the check says which key is missing.
    WriteIni("[User]\nMCCnt=2\n[MC1]\nMcd=0260\nName=S\nFullName=Spiro\nIDEntry=0\n"
             "[MC2]\nMcd=0530\nName=KX\nFullName=KX-21\nPort=1\n");
    const std::string before = FileBytes();
    KikiSlotTable t;
    t.Load(settings);
    std::string message;
    EXPECT_EQ(t.Save(settings, message), SaveResult::CheckFailed);
    EXPECT_EQ(message, "型が一致しません。\n【KX-21】MC2 の IDEntry が設定されていません。");
    EXPECT_EQ(FileBytes(), before);

    WriteIni("[User]\nMCCnt=1\n[MC1]\nMcd=0530\nName=KX\nFullName=KX-21\nPort=1\nIDEntry=0\n");
    t.Load(settings);
    EXPECT_EQ(t.InputItemCheck().result, 0);
}

TEST_F(KikiSlotTableTest, CheckGoesSlotBySlotAndTidiesAsItGoes)
{
    auto exists = [](const fs::path& p) { return p.string().starts_with("/ok"); };
    KikiSlotTable t(exists);
    t.addInstrument("1450", Master("Unex", "1450"));
    t.edit(InData, "/ok/in/");
    t.edit(Interval, "0");
    t.edit(OrderPath, "/left");
    t.addInstrument("1690", Master("Rack", "1690"));
    t.edit(IDEntry, "4");  // allowed for this instrument
    t.addInstrument("0260", Master("First", "0260"));
    t.edit(Name, "");
    t.addInstrument("0260", Master("Second", "0260"));
    t.edit(Print, "1");
    t.reset(3);
    t.addInstrument("0260", Master("Third", "0260"));  // fills slot 3 again
    t.edit(Wav, "1");

    CheckResult r = t.InputItemCheck();
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.message, "【Third】サウンドファイルを選択してください。");
    EXPECT_EQ(t.cell(1, InData), "/ok/in");
    EXPECT_EQ(t.cell(1, Interval), "10");
    EXPECT_EQ(t.cell(1, OrderPath), "");
}

TEST_F(KikiSlotTableTest, AFailedWriteChangesNeitherFileNorMemory)
{
    WriteIni("[User]\nMCCnt=1\n[MC1]\nMcd=0260\nName=S\nFullName=Spiro\nIDEntry=0\nOrderPT=0\nOrderPT2=0\n");
    const std::string before = FileBytes();
    KikiSlotTable t;
    t.Load(settings);
    t.edit(Name, "New");
    std::string message;
    SaveResult result;
    {
        qz::test::FailingWrites readOnly(dir.dataFolder());
        result = t.Save(settings, message);
    }

    EXPECT_EQ(result, SaveResult::WriteFailed);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(settings.Get("MC1", "Name"), "S");
    EXPECT_EQ(settings.Get("MC2", "Mcd"), "");
    EXPECT_EQ(t.changed(), "1");
}

} // namespace
} // namespace qz::settings
