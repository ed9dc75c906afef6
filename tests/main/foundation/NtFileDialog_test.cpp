#include "main/foundation/NtFileDialog.h"
#include "base/foundation/AtomicFile.h"
#include "tests/support/TempDataDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace qz {
namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QFileDialog* ShownFileDialog()
{
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() ? d : nullptr;
}

QMessageBox* ShownBox()
{
    auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return b && b->isVisible() ? b : nullptr;
}

void Click(QAbstractButton* button)
{
    ASSERT_TRUE(button && button->isEnabled());
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

QAbstractButton* AcceptButton(QFileDialog* d)
{
    auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                      : QDialogButtonBox::Open);
}

// What the operator does in the shown file dialog: types a name and presses its accept button.
// Without `accept` the name is only typed and `acceptable` tells whether the button can be pressed.
bool Type(const QString& name, bool accept = true, bool* acceptable = nullptr)
{
    QFileDialog* d = ShownFileDialog();
    if (!d || ShownBox()) return false;
    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    if (acceptable) *acceptable = AcceptButton(d)->isEnabled();
    if (accept) Click(AcceptButton(d));
    return true;
}

// Answers the shown message box with `button`; its text goes to `seen`.
std::function<bool()> Answer(QMessageBox::StandardButton button, QString* seen = nullptr)
{
    return [=] {
        QMessageBox* box = ShownBox();
        if (!box) return false;
        if (seen) *seen = box->text();
        Click(box->button(button));
        return true;
    };
}

// Runs a dialog while a timer plays the operator's steps, each as soon as it can act. Gives up
// after a generous bound by closing whatever is shown; `done` tells whether every step ran.
QString Play(const std::function<QString()>& show, std::vector<std::function<bool()>> steps, bool& done)
{
    std::size_t next = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next]()) ++next;
        if (++ticks > 6000)
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
    });
    timer.start();
    const QString result = show();
    timer.stop();
    done = next == steps.size();
    return result;
}

} // namespace

TEST(NtFileDialog, FiltersExistenceAndCancel)
{
    EXPECT_EQ(NtFileDialog::Filters(),
              QStringLiteral("バイナリファイル (*.bin);;データファイル (*.dat);;テキストファイル (*.txt);;"
                             "すべてのファイル (*.*)"));

    test::TempDataDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.root() / "a.TXT", "x"));
    ASSERT_TRUE(WriteFileAtomic(dir.root() / ".hidden", "x"));
    std::filesystem::create_directories(dir.root() / "folder");
    NtFileDialog d;
    auto q = [&](const char* name) { return Q(dir.root() / name); };
    EXPECT_TRUE(d.FileExistence(q("a.TXT")));
    EXPECT_TRUE(d.FileExistence(q("*.txt")));
    EXPECT_TRUE(d.FileExistence(q("*.*")));
    EXPECT_TRUE(d.FileExistence(q("?.txt")));
    EXPECT_FALSE(d.FileExistence(q("folder")));
    EXPECT_FALSE(d.FileExistence(q(".hidden")));
    EXPECT_FALSE(d.FileExistence(q("*.csv")));
    EXPECT_FALSE(d.FileExistence(q("missing/*.*")));

    // Cancelling either dialog gives "".
    for (bool save : {false, true}) {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) fd->reject();
        });
        QString path = save ? d.SaveFileDialog(nullptr, "t", q("")) : d.OpenFileDialog(nullptr, "t", q(""));
        EXPECT_TRUE(path.isEmpty());
    }
}

// A type only changes which files are shown: "*.*" shows names without an extension too, and the
// name typed in a save dialog stays as typed (no extension is put on or changed).
TEST(NtFileDialog, FileTypesFilterWhatIsShownOnly)
{
    QFileDialog dialog(nullptr, "t", QString(), NtFileDialog::Filters());
    NtFileDialog::UseFileTypes(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(model && types && name);
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("バイナリファイル (*.bin)"));  // the first on opening
    EXPECT_EQ(model->nameFilters(), QStringList{QStringLiteral("*.bin")});
    auto pick = [&](int index) {
        // What the operator's choice in the list of file types does.
        types->setCurrentIndex(index);
        emit types->activated(index);
        emit types->textActivated(types->itemText(index));
    };
    name->setText(QStringLiteral("data.txt"));
    struct Case { int index; const char* shown; };
    for (const Case& c : {Case{3, "*"}, Case{0, "*.bin"}, Case{2, "*.txt"}, Case{1, "*.dat"}}) {
        pick(c.index);
        EXPECT_EQ(model->nameFilters(), QStringList{QString::fromUtf8(c.shown)}) << c.index;
        EXPECT_EQ(name->text().toStdString(), "data.txt") << c.index;
    }
    EXPECT_EQ(types->itemText(3), QStringLiteral("すべてのファイル (*.*)"));
}

// The save dialog refuses a name in a folder that does not exist and asks before an existing file
// is chosen; it neither creates nor deletes anything. The open dialog takes only an existing file.
TEST(NtFileDialog, SaveAndOpenTakeWhatTheOperatorConfirms)
{
    test::TempDataDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.root() / "old.dat", "kept"));
    ASSERT_TRUE(WriteFileAtomic(dir.root() / "old.bin", "kept"));
    NtFileDialog d;
    bool done = false;
    QString missingFolder, overwrite;

    const QString saved = Play([&] { return d.SaveFileDialog(nullptr, "t", Q(dir.root())); },
                               {[] { return Type(QStringLiteral("nosuch/new.dat")); },
                                Answer(QMessageBox::Ok, &missingFolder),
                                [] { return Type(QStringLiteral("old.dat")); },
                                Answer(QMessageBox::No, &overwrite),
                                [] { return Type(QStringLiteral("old.dat")); },
                                Answer(QMessageBox::Yes)},
                               done);
    EXPECT_TRUE(done);
    EXPECT_EQ(saved.toStdString(), (dir.root() / "old.dat").string());
    EXPECT_TRUE(missingFolder.contains(Q(dir.root() / "nosuch"))) << missingFolder.toStdString();
    EXPECT_TRUE(overwrite.contains(QStringLiteral("old.dat"))) << overwrite.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.root() / "nosuch"));
    std::string kept;
    ASSERT_TRUE(ReadFileBytes(dir.root() / "old.dat", kept));
    EXPECT_EQ(kept, "kept");

    // A name that does not exist cannot be opened: the dialog stays open until an existing file
    // is named (one of the first type, the one selected on opening).
    bool openable = true;
    const QString opened = Play([&] { return d.OpenFileDialog(nullptr, "t", Q(dir.root())); },
                                {[&] { return Type(QStringLiteral("missing.dat"), false, &openable); },
                                 [] { return Type(QStringLiteral("old.bin")); }},
                                done);
    EXPECT_TRUE(done);
    EXPECT_FALSE(openable);
    EXPECT_EQ(opened.toStdString(), (dir.root() / "old.bin").string());

    // A path longer than the old 256-character buffer is handed back whole, not taken for a cancel.
    std::filesystem::path deep = dir.root();
    for (int i = 0; i < 5; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const QString longPath = Play([&] { return d.SaveFileDialog(nullptr, "t", Q(deep)); },
                                  {[] { return Type(QStringLiteral("new.dat")); }}, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(longPath.toStdString(), (deep / "new.dat").string());
    EXPECT_GT(longPath.size(), 256);
    EXPECT_FALSE(std::filesystem::exists(deep / "new.dat"));
}

TEST(NtFileDialog, TheSaveDialogTakesAPathOnlyInAFolderThatIsThere)
{
    test::TempDataDir dir;
    NtFileDialog d;
    auto q = [&](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    struct Case { QString path; bool taken; } cases[] = {
        {q(dir.root() / "out.bin"), true},
        {q(dir.root() / "no-such-folder" / "out.bin"), false},
    };
    for (const Case& c : cases) {
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
                    // The box about the path is answered.
                    QTimer::singleShot(0, [] {
                        for (QWidget* box : QApplication::topLevelWidgets())
                            if (auto* mb = qobject_cast<QMessageBox*>(box); mb && mb->isVisible()) mb->accept();
                    });
                    fd->selectFile(c.path);
                    static_cast<QDialog*>(fd)->accept();  // as the dialog's own button does
                    stillOpen = fd->isVisible();
                    if (stillOpen) fd->reject();
                }
        });
        const QString chosen = d.SaveFileDialog(nullptr, "t", q(dir.root()));
        EXPECT_EQ(stillOpen, !c.taken) << c.path.toStdString();
        EXPECT_EQ(chosen, c.taken ? c.path : QString()) << c.path.toStdString();
    }
}

} // namespace qz
