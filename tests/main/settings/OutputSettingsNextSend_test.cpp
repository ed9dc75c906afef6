// Road test: the Fujitsu output window saved offscreen; the next send reads the same held settings
// and writes into the saved folder, a second save moves the next file, and a save with the target
// switched off stops its files, each without a restart.
#include "main/detail/RecordLayout.h"
#include "main/settings/OutputForm.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/main/send/SendFixture.h"

#include <QCheckBox>
#include <memory>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;

// A settings file with `ini` in the fixture's data folder, its held settings and a send environment
// that reads them, and one CRP record to send.
struct RoadSetup {
    qz::send::test::SendFixture fx;
    std::unique_ptr<qz::Settings> settings;
    std::unique_ptr<qz::send::HeldSettings> held;
    std::unique_ptr<qz::send::SendEnvironment> env;
    qz::detail::test::FakePrompter prompter;

    void Start(const std::string& ini)
    {
        const fs::path data = fx.Folder("data");
        ASSERT_TRUE(qz::WriteFileAtomic(data / NtIni::kFileName, qz::ToCp932(ini)));
        settings = std::make_unique<qz::Settings>(NtIni(data));
        settings->LoadAll();
        held = std::make_unique<qz::send::HeldSettings>(*settings);
        env = std::make_unique<qz::send::SendEnvironment>(qz::send::SendEnvironment{fx.db, *held, fx.tables, fx.counters});
        env->clock = fx.env.clock;
        fx.AddHeader("00000001", "0120", "123", "20240105");
        fx.AddItems("00000001", {{"C1", "CRP", "6.25"}});
    }
};

TEST(OutputSettingsRoad, FujitsuFolderSavedInTheWindowTakesTheNextSend)
{
    RoadSetup road;
    qz::send::test::SendFixture& fx = road.fx;
    // The electronic-record writers stage their files in the work folder first.
    road.Start("[User]\r\nKarteWKPath=" + fx.Folder("work").string() + "\r\n[FUJITSU]\r\nOutput=0\r\n");
    qz::Settings& settings = *road.settings;
    qz::send::SendEnvironment& env = *road.env;
    qz::detail::test::FakePrompter& prompter = road.prompter;
    auto save = [&](const fs::path& folder, bool on = true) {
        OutputForm form(*FindOutputForm("FormOutFujitsu"), settings, FormEnv{&prompter, {}});
        form.tick("ChkOutput")->setChecked(on);
        form.box("TxtPath")->setText(QString::fromStdString(folder.string()));
        form.box("TxtFile")->setText("kekka.txt");
        form.box("TxtCD")->setText("LAB1");
        ASSERT_TRUE(form.update()) << prompter.last();
    };
    const fs::path first = fx.Folder("first"), second = fx.Folder("second");
    save(first);
    EXPECT_EQ(qz::send::DataSend(env, "00000001", "1"), 0);
    ASSERT_TRUE(fs::exists(first / "kekka.txt"));
    // Each record starts with the record kind and the saved laboratory code, padded to six.
    EXPECT_EQ(fx.ReadText(first / "kekka.txt").substr(0, 8), "A1LAB1  ");

    save(second);
    EXPECT_EQ(qz::send::DataSend(env, "00000001", "1"), 0);
    EXPECT_TRUE(fs::exists(second / "kekka.txt"));
    EXPECT_EQ(fx.FilesIn(first).size(), 1u);

    const fs::path third = fx.Folder("third");
    save(third, false);
    EXPECT_EQ(qz::send::DataSend(env, "00000001", "1"), qz::send::code::NothingSent);
    EXPECT_TRUE(fx.FilesIn(third).empty());
}

// Every Yuyama layout the send serves can be chosen in the window: format "2" saved there gives the
// quoted comma-separated file led by the first three characters of the laboratory code.
TEST(OutputSettingsRoad, YuyamaCommaLayoutChosenInTheWindowIsSent)
{
    RoadSetup road;
    road.Start("[YUYAMA]\r\nOutput=0\r\n");
    qz::send::test::SendFixture& fx = road.fx;
    qz::Settings& settings = *road.settings;
    qz::detail::test::FakePrompter& prompter = road.prompter;
    const fs::path out = fx.Folder("yuyama");
    OutputForm form(*FindOutputForm("FormOutYuyama"), settings, FormEnv{&prompter, {}});
    form.tick("ChkOutput")->setChecked(true);
    form.box("TxtPath")->setText(QString::fromStdString(out.string()));
    form.box("TxtFormat")->setText("2");
    form.box("TxtCD")->setText("LAB123");
    ASSERT_TRUE(form.update()) << prompter.last();
    EXPECT_EQ(settings.Get("YUYAMA", "Format"), "2");

    EXPECT_EQ(qz::send::DataSend(*road.env, "00000001", "1"), 0);
    const std::vector<fs::path> files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fx.ReadText(files.front()).substr(0, 6), "\"LAB\",");
}

// The company of an outside-laboratory record is read from the settings file when the send runs:
// a slot's company edited in the file after the start (by another program, or by hand) reaches the
// next send, and one taken out of the file leaves "HVM".
TEST(OutputSettingsRoad, YuyamaCompanyOfTheSlotIsReadFromTheFileAtEachSend)
{
    RoadSetup road;
    qz::send::test::SendFixture& fx = road.fx;
    const fs::path out = fx.Folder("yuyama");
    road.Start("[YUYAMA]\r\nOutput=1\r\nPath=" + out.string() + "\r\nFile=kekka.txt\r\n[MC3]\r\nMcd=9015\r\nKaisya=LABX\r\n");
    fx.AddHeader("00000002", "9015", "7", "20240105");
    fx.AddItems("00000002", {{"C1", "A", "1"}});
    const NtIni file(fx.Folder("data"));
    const auto companyOfLastLine = [&] {
        const std::vector<std::string> lines = fx.CrLfLines(fx.ReadText(out / "kekka.txt"));
        if (lines.empty()) return std::string();
        // Field 13 of the line.
        std::string rest = lines.back();
        for (int i = 0; i < 12 && rest.find(',') != std::string::npos; ++i) rest.erase(0, rest.find(',') + 1);
        return rest.substr(0, rest.find(','));
    };

    EXPECT_EQ(qz::send::DataSend(*road.env, "00000002", "1"), 0);
    EXPECT_EQ(companyOfLastLine(), "LABX");

    ASSERT_TRUE(file.WriteValue("MC3", "Kaisya", "OTHERLAB"));
    EXPECT_EQ(qz::send::DataSend(*road.env, "00000002", "1"), 0);
    EXPECT_EQ(companyOfLastLine(), "OTHERLAB");

    ASSERT_TRUE(file.WriteValue("MC3", "Kaisya", ""));
    EXPECT_EQ(qz::send::DataSend(*road.env, "00000002", "1"), 0);
    EXPECT_EQ(companyOfLastLine(), "HVM");
}

} // namespace
} // namespace qz::settings
