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
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;

TEST(OutputSettingsRoad, FujitsuFolderSavedInTheWindowTakesTheNextSend)
{
    qz::send::test::SendFixture fx;
    const fs::path data = fx.Folder("data");
    // The electronic-record writers stage their files in the work folder first.
    const std::string ini = "[User]\r\nKarteWKPath=" + fx.Folder("work").string() + "\r\n[FUJITSU]\r\nOutput=0\r\n";
    ASSERT_TRUE(qz::WriteFileAtomic(data / NtIni::kFileName, qz::ToCp932(ini)));
    qz::Settings settings{NtIni(data)};
    settings.LoadAll();
    qz::send::HeldSettings held(settings);
    qz::send::SendEnvironment env{fx.db, held, fx.tables, fx.counters};
    env.clock = fx.env.clock;
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "CRP", "6.25"}});

    qz::detail::test::FakePrompter prompter;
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

} // namespace
} // namespace qz::settings
