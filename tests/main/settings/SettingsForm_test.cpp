#include "main/detail/RecordLayout.h"
#include "main/settings/FormConvert.h"
#include "main/settings/SettingsForm.h"
#include "base/foundation/Sqlite.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/ComboPick.h"
#include "tests/main/TabLayoutCheck.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;
using qz::detail::test::FakePrompter;
using qz::detail::twips::Place;
using qz::detail::twips::Rect;

// A form with one folder box, as a member of the family builds it.
class FolderForm : public SettingsForm {
public:
    FolderForm(qz::Settings& s, FormEnv env) : SettingsForm(s, "出力設定", 8385, 6150, std::move(env))
    {
        path = Place<QLineEdit>(body(), Rect(2280, 380, 4095, 375));
        path->setObjectName("Path");
        path->setText(QString::fromStdString(s.Get("SIMAZU", "Path")));
        browse = addFolderButton(body(), Rect(6480, 360, 615, 380), path, "フォルダを選んでください。");
    }
    bool update()
    {
        return save({[this]() -> std::optional<CheckFailure> {
                        if (path->text().trimmed().isEmpty()) return CheckFailure{"出力フォルダを入力して下さい。", "Path"};
                        return std::nullopt;
                    }},
                    [this] { return std::vector<NtIni::Entry>{{"SIMAZU", "Path", path->text().toStdString()}}; });
    }
    QLineEdit* path = nullptr;
    QmButtonXPSilver* browse = nullptr;
};

struct SettingsFormTest : ::testing::Test {
    qz::test::TempDataDir dir;
    qz::Settings settings;
    FakePrompter prompter;
    std::vector<std::pair<std::string, std::string>> picks;   // (title, start) of each pick
    std::string answer;
    void SetUp() override
    {
        fs::create_directories(dir.dataFolder());
        ASSERT_TRUE(qz::WriteFileAtomic(dir.dataFolder() / NtIni::kFileName, qz::ToCp932("[SIMAZU]\r\nPath=/old\r\n")));
        settings = qz::Settings(NtIni(dir.dataFolder()));
        settings.LoadAll();
    }
    FormEnv Env()
    {
        return {&prompter, [this](QWidget*, const std::string& title, const std::string& start) {
                    picks.emplace_back(title, start);
                    return answer;
                }};
    }
};

TEST_F(SettingsFormTest, FolderButtonOpensAtTheBoxAndCancelKeepsIt)
{
    FolderForm form(settings, Env());
    form.show();
    answer = "";
    form.browse->click();
    EXPECT_EQ(form.path->text(), "/old");
    // The silver button takes the mouse like any push button.
    answer = "/chosen";
    QTest::mouseClick(form.browse, Qt::LeftButton);
    EXPECT_EQ(form.path->text(), "/chosen");
    EXPECT_EQ(form.browse->text(), "参照");
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0], (std::pair<std::string, std::string>{"フォルダを選んでください。", "/old"}));
    EXPECT_EQ(picks[1].second, "/old");
    EXPECT_TRUE(QFontInfo(form.font()).family().startsWith("IPA"));
}

// The real folder dialog: its title and start folder as the caller gives them, or the general
// title when none is given; cancelling gives no folder.
TEST_F(SettingsFormTest, FolderDialogShowsItsTitleAndCancelGivesNothing)
{
    const std::string start = dir.dataFolder().string();
    for (const auto& [title, shown] : std::vector<std::pair<std::string, QString>>{
             {"", QStringLiteral("フォルダの選択...")}, {"連携フォルダを選択してください。", QStringLiteral("連携フォルダを選択してください。")}}) {
        QString seenTitle, seenFolder;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            seenTitle = dialog->windowTitle();
            seenFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        poll.start(10);
        EXPECT_EQ(PickFolder(nullptr, title, start), "");
        EXPECT_EQ(seenTitle, shown);
        EXPECT_EQ(seenFolder.toStdString(), start);
    }
}

TEST_F(SettingsFormTest, FolderAndConversionWindowsShowTheirControlsWhole)
{
    FolderForm folder(settings, Env());
    qz::sql::Database db(dir.dataFolder() / "QZ_Varnet.hvm", qz::sql::OpenMode::ReadWriteCreate);
    FormConvert convert(settings, db, [](const std::string&) { return 0; }, &prompter);
    for (QWidget* form : {static_cast<QWidget*>(&folder), static_cast<QWidget*>(&convert)}) {
        form->show();
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(*form);
        EXPECT_TRUE(faults.empty()) << form->windowTitle().toStdString() << ": " << ::testing::PrintToString(faults);
    }
}

TEST_F(SettingsFormTest, FailedCheckFocusesItsBoxAndSaveCloses)
{
    FolderForm form(settings, Env());
    form.show();
    form.path->setText("   ");
    EXPECT_FALSE(form.update());
    EXPECT_EQ(prompter.last(), "出力フォルダを入力して下さい。");
    EXPECT_EQ(form.field("Path"), form.path);
    EXPECT_EQ(form.path->selectedText(), "   ");
    EXPECT_TRUE(prompter.questions.empty());

    form.path->setText(" /new ");
    EXPECT_TRUE(form.update());
    EXPECT_EQ(prompter.questions.back(), "設定データを更新します");
    EXPECT_EQ(prompter.last(), "更新完了しました。");
    EXPECT_EQ(settings.Get("SIMAZU", "Path"), "/new");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SettingsFormTest, OwnerDrawnChoiceListShowsTheStoredValueAndStoresTheUsersPick)
{
    QWidget host;
    auto* box = new SComboBox(&host);
    box->setStyle(1);
    box->setGeometry(10, 10, 120, 22);
    host.resize(300, 200);
    host.show();
    ChoiceList list({{"E", "偶数"}, {"O", "奇数"}, {"N", "なし"}});
    SettingsForm::fillChoices(box, list, "O");
    EXPECT_EQ(box->ListCount(), 3);
    EXPECT_EQ(box->Text(), "奇数");
    EXPECT_EQ(SettingsForm::choiceValue(box, list, "O"), "O");
    // A refill for a value no entry shows chooses nothing and keeps that value.
    SettingsForm::fillChoices(box, list, "X");
    EXPECT_EQ(box->ListIndex(), -1);
    EXPECT_EQ(SettingsForm::choiceValue(box, list, "X"), "X");

    // The user opens the list and picks its third row: that entry's value is what is stored.
    QSignalSpy made(box, &SComboBox::SelectionMade);
    qz::test::SendMouse(box, QEvent::MouseButtonPress, QPoint(110, 10));
    ASSERT_TRUE(box->IsDropped());
    QWidget* rows = box->ListWindow();
    const QPoint third(10, 2 * 20 + 10);
    qz::test::SendMouse(rows, QEvent::MouseMove, third);
    qz::test::SendMouse(rows, QEvent::MouseButtonPress, third);
    qz::test::SendMouse(rows, QEvent::MouseButtonRelease, third);
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(SettingsForm::choiceValue(box, list, "X"), "N");
}

} // namespace
} // namespace qz::settings
