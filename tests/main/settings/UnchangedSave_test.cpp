// Every settings window saved unchanged after a real start-up: the site's settings file (CP932,
// CR LF, comments, keys no window shows) is read by QZ_Varnet's start-up, the window is opened on
// the settings the program then holds, its update button is pressed, and the file is the same
// byte for byte but for the keys the window is meant to write anew.
#include "main/app/SettingsServices.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "main/settings/FormKihon.h"
#include "main/settings/FormOption.h"
#include "main/settings/OutputForm.h"
#include "main/settings/OutputForms.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/ReadText.h"
#include "tests/support/TempDataDir.h"
#include "tests/support/WriteText.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;

struct QuietPrompter : qz::mainwindow::Prompter {
    std::vector<QString> errors;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString&) override {}
    bool okCancel(const QString&) override { return true; }
};

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's lines (CR LF kept out), decoded.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::string text = qz::FromCp932(bytes);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// The site's settings file: two instruments with their display names, the placeholders of the
// free slots, comment lines and keys of an older version that no window shows, every output target.
std::string SiteIni(const fs::path& root, bool withSlotCount)
{
    const std::string out = (root / "out").string();
    std::string ini =
        "; さくら診療所 検査機器連携の設定\n"
        "[User]\n"
        // Longer than the box takes by typing (50 characters).
        "HospName=医療法人社団さくら会　さくら診療所　内科・小児科・皮膚科・整形外科・リハビリテーション科　附属臨床検査室第二分室\n"
        "HospCD=1234567890\n" +
        std::string(withSlotCount ? "MCCnt=2\n" : "") +
        "DispX=0\nDispY=0\nID_Folder=\nPrintMode=1\nPatient=0\nPathPatient=\nFilePatient=\nPatient2=0\n"
        "PathPatient2=\nFilePatient2=\nPatientOut=1\nPathPatientOut=\nFilePatientOut=\nPatientOutSex=1\n"
        "PatientOutBirth=1\n"
        "OldKey=旧版の値\n"
        "\n"
        "[MC1]\n"
        "Mcd=0530\nFullName=シスメックス 血球計数器 KX21\nName=血算\nCrpName=CRP血算\nName2=鼻腔\n"
        "Port=/dev/ttyS0\nBaudRate=9600\nDataBits=8\nParity=n\nStopBits=1\nHandshake=N\nTimeOut=100\n"
        "Delimiter=0\nIDEntry=0\nDispLay=0\nConnect=0\nOutSend=0\nInData=\nLaboOut=0\nLog=1\nPrint=0\n"
        "PDevice=\nAddEntry=0\nAddName=\nOutMode=0\nHbA1c=1\nTani=0\nInterval=\nTusin=1\nWav=0\nWavFile=\n"
        "OrderPT=0\nOrderKey=\nOrderPath=\nPath2=\nOutIP=0\nOrderPT2=0\nOrderKey2=\nOrderPath2=\n"
        "LocalIP=\nLocalPort=\nRemoteIP=\nRemotePort=\nTCPIP=\nTCPIP_Use=0\nLogMeisai=0\nMeisaiOut=0\n"
        "MostCSV=0\nEyeFormat=0\nOutIngaiPath=\nAddEntry2=0\nAddName2=\n"
        "; 2850 の鼻腔名称\n"
        "[MC2]\n"
        "Mcd=2850\nFullName=インフルエンザ 迅速検査\nName=迅速\nCrpName=\nName2=鼻腔ぬぐい\nComment=0\n"
        "Port=/dev/ttyS0\nBaudRate=9600\nDataBits=8\nParity=n\nStopBits=1\nHandshake=N\nTimeOut=100\n"
        "Delimiter=0\nIDEntry=0\nDispLay=0\nConnect=0\nOutSend=0\nInData=\nLaboOut=0\nLog=1\nPrint=0\n"
        "PDevice=\nAddEntry=0\nAddName=\nOutMode=0\nHbA1c=1\nTani=0\nInterval=\nTusin=1\nWav=0\nWavFile=\n"
        "OrderPT=0\nOrderKey=\nOrderPath=\nPath2=\nOutIP=0\nOrderPT2=0\nOrderKey2=\nOrderPath2=\n"
        "LocalIP=\nLocalPort=\nRemoteIP=\nRemotePort=\nTCPIP=\nTCPIP_Use=0\nLogMeisai=0\nMeisaiOut=0\n"
        "MostCSV=0\nEyeFormat=0\nOutIngaiPath=\nAddEntry2=0\nAddName2=\n";
    for (int n = 3; n <= 10; ++n) {
        const std::string s = std::to_string(n);
        // A free slot as the last save left it.
        ini += "[MC" + s + "]\nMcd=" + std::string(n < 10 ? "000" : "00") + s + "\nFullName=機器" + s +
               "\nName=機器" + s + "\nPort=" + s +
               "\nBaudRate=9600\nDataBits=8\nParity=n\nStopBits=1\nHandshake=N\nTimeOut=100\nDelimiter=0\n"
               "IDEntry=0\nDispLay=0\nConnect=0\nOutSend=0\nInData=\nLaboOut=\nLog=1\nCrpName=\nName2=\n"
               "Print=0\nPDevice=\nAddEntry=0\nAddName=\nOutMode=0\nHbA1c=1\nTani=0\nInterval=0\nTusin=0\n"
               "Wav=0\nWavFile=\nOrderKey=\nOrderPT=0\nOrderPath=\nPath2=\nOutPtn=0\nOutIP=0\nLocalIP=\n"
               "LocalPort=\nRemoteIP=\nRemotePort=\nTCPIP=\nTCPIP_Use=0\nAddEntry2=0\nAddName2=\nOrderPT2=0\n"
               "OrderPath2=\nOrderKey2=\nLogMeisai=0\nPreview=0\n";
    }
    for (const char* section : {"FUJITSU", "YUYAMA", "TOSHIBA", "SIMAZU", "DSKARTE", "OTHER", "DRS", "BML",
                                "Dopanet", "J-DOME", "QZ_Base"})
        // QZ_Base switched on would need the linked product at start-up.
        ini += std::string("[") + section + "]\nOutput=" + (section == std::string("QZ_Base") ? "0" : "1") + "\nPath=" + out + "\nFile=kekka.txt\nKensa=1\n"
               "GaichuCD=LAB1\nHospCD=1234567890\nHospName=さくら診療所\nCD=LAB1\nRecord=A1\nOrder=0\n"
               "Format=0\nOutPtn=0\nKeta=6\nPathLabo=\nPathGazou=\nSiteMemo=残す\n";
    ini += "[BarCode]\nBarStart=\nBarStop=\nBarPrinter=\n[Label]\nLabelPrinter=\n";
    return ini;
}

struct Road {
    qz::test::TempDataDir dir;
    QuietPrompter prompt;
    FakePrompter formPrompt;
    qz::mainwindow::MainWindow* window = nullptr;
    std::unique_ptr<qz::mainwindow::MainWindow> main;
    fs::path ini;

    void Start(bool withSlotCount)
    {
        const fs::path data = dir.dataFolder();
        fs::create_directories(dir.root() / "out");
        ini = data / qz::NtIni::kFileName;
        ASSERT_TRUE(qz::test::WriteWindowsText(ini, SiteIni(dir.root(), withSlotCount)));
        main = qz::test::WindowWithServices(qz::test::BinDir(), prompt, window, [&](auto& services, auto& at) {
            qz::app::InstallSettingsServices(services, at, &formPrompt);
        });
        const bool started = main->startUp();
        std::string errors;
        for (const QString& e : prompt.errors) errors += e.toStdString() + "\n";
        ASSERT_TRUE(started) << errors;
    }
};

// One window: built on the program's held settings; its update button's object name.
struct WindowRow {
    std::string name;
    std::function<std::unique_ptr<QDialog>(qz::mainwindow::MainWindow&, FakePrompter&)> open;
    const char* updateButton;
    std::set<std::string> rewritten;   // "Section/Key" lines the save may change
};

std::vector<WindowRow> Windows()
{
    using namespace qz::settings;
    std::vector<WindowRow> rows;
    rows.push_back({"slots", [](qz::mainwindow::MainWindow& w, FakePrompter& p) -> std::unique_ptr<QDialog> {
                        KihonContext ctx;
                        ctx.db = &w.database();
                        ctx.portExists = [](const std::string&) { return true; };
                        return std::make_unique<FormKihon>(w.settings(), std::move(ctx), FormEnv{&p, {}});
                    }, "BtnUpd", {"User/MCCnt"}});
    rows.push_back({"general", [](qz::mainwindow::MainWindow& w, FakePrompter& p) -> std::unique_ptr<QDialog> {
                        FormOptionEnv env;
                        env.form = FormEnv{&p, {}};
                        env.db = &w.database();
                        return std::make_unique<FormOption>(w.settings(), std::move(env));
                    }, "BtnUpdate", {}});
    for (const OutputFormRow& r : OutputForms()) {
        const OutputFormRow* row = &r;
        rows.push_back({r.name, [row](qz::mainwindow::MainWindow& w, FakePrompter& p) -> std::unique_ptr<QDialog> {
                            return std::make_unique<OutputForm>(*row, w.settings(), FormEnv{&p, {}});
                        }, "BtnUpdate", {}});
    }
    return rows;
}

// The file's lines without those of the keys in `skipped` ("Section/Key").
std::vector<std::string> Kept(const std::vector<std::string>& lines, const std::set<std::string>& skipped)
{
    std::vector<std::string> out;
    std::string section;
    for (const std::string& l : lines) {
        if (!l.empty() && l.front() == '[') section = l.substr(1, l.find(']') - 1);
        const std::size_t eq = l.find('=');
        if (eq != std::string::npos && l.front() != ';' && skipped.count(section + "/" + l.substr(0, eq))) continue;
        out.push_back(l);
    }
    return out;
}

// Lines of `after` that differ from `before`, as "line N: before -> after".
std::string Differences(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::string out;
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const std::string b = i < before.size() ? before[i] : "<none>";
        const std::string a = i < after.size() ? after[i] : "<none>";
        if (a != b) out += "line " + std::to_string(i + 1) + ": " + b + " -> " + a + "\n";
    }
    return out;
}

class UnchangedSaveRoad : public ::testing::TestWithParam<bool> {};

TEST_P(UnchangedSaveRoad, EverySettingsWindowWritesBackWhatTheFileHolds)
{
    for (const WindowRow& row : Windows()) {
        SCOPED_TRACE(row.name);
        Road road;
        road.Start(GetParam());
        if (HasFatalFailure()) return;
        const std::string before = Bytes(road.ini);
        {
            std::unique_ptr<QDialog> form = row.open(*road.window, road.formPrompt);
            form->show();
            auto* update = form->findChild<QPushButton*>(row.updateButton);
            ASSERT_TRUE(update);
            QTest::mouseClick(update, Qt::LeftButton);
            ASSERT_FALSE(road.formPrompt.messages.empty());
            EXPECT_EQ(road.formPrompt.last(), "更新完了しました。");
        }
        const std::string after = Bytes(road.ini);
        const std::vector<std::string> kept = Kept(Lines(before), row.rewritten);
        const std::vector<std::string> now = Kept(Lines(after), row.rewritten);
        EXPECT_TRUE(now == kept) << Differences(kept, now);
        // Every line end stays CR LF.
        EXPECT_EQ(after.find("\n") == std::string::npos || after.find("\r\n") != std::string::npos, true);
        if (row.rewritten.empty()) EXPECT_TRUE(after == before);
        road.main->close();
    }
}

// With the slot count missing, start-up reads no slot: the windows read the file all the same.
INSTANTIATE_TEST_SUITE_P(SiteFiles, UnchangedSaveRoad, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithSlotCount" : "WithoutSlotCount"; });

} // namespace

// A settings file that went missing, cannot be read or is no settings text after start-up: no
// window opens on it and none writes its empty boxes over it.
TEST(UnreadSettingsFileRoad, NoWindowOpensOrSavesOverIt)
{
    struct Damage {
        const char* name;
        std::function<void(const fs::path&)> apply;
        const char* reason;
    };
    const std::vector<Damage> damages = {
        {"missing", [](const fs::path& ini) { fs::remove(ini); }, "ファイルがありません"},
        {"not a file", [](const fs::path& ini) { fs::remove(ini); fs::create_directory(ini); }, "ファイルを読み込めません"},
        {"no settings text",
         [](const fs::path& ini) {
             std::ofstream(ini, std::ios::binary | std::ios::app) << std::string("Bad=\0\r\n", 7);
         },
         "設定の文字として読めないバイトがあります"},
    };
    for (const Damage& d : damages) {
        for (const WindowRow& row : Windows()) {
            SCOPED_TRACE(std::string(d.name) + " " + row.name);
            Road road;
            road.Start(true);
            if (HasFatalFailure()) return;
            d.apply(road.ini);
            const bool wasFile = fs::is_regular_file(road.ini);
            const std::string before = wasFile ? Bytes(road.ini) : "";
            {
                std::unique_ptr<QDialog> form = row.open(*road.window, road.formPrompt);
                bool opened = false;  // the window came up on the screen
                QTimer::singleShot(0, form.get(), [&] {
                    if (QApplication::activeModalWidget() != form.get()) return;
                    opened = true;
                    form->reject();
                });
                EXPECT_EQ(form->exec(), QDialog::Rejected);
                EXPECT_FALSE(opened);
                ASSERT_EQ(road.formPrompt.messages.size(), 1u);
                EXPECT_NE(road.formPrompt.last().find(d.reason), std::string::npos) << road.formPrompt.last();
                form->show();  // shown all the same: its update writes nothing
                auto* update = form->findChild<QPushButton*>(row.updateButton);
                ASSERT_TRUE(update);
                QTest::mouseClick(update, Qt::LeftButton);
                EXPECT_NE(road.formPrompt.last().find(d.reason), std::string::npos) << road.formPrompt.last();
            }
            EXPECT_EQ(fs::is_regular_file(road.ini), wasFile);
            if (wasFile) EXPECT_TRUE(Bytes(road.ini) == before);
            road.main->close();
        }
    }
}
