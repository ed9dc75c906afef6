#include "main/foundation/NtFileDialog.h"

#include "base/foundation/Files.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

namespace qz {
namespace {

struct FileType {
    const char* text;
    const char* pattern;
};

const FileType kFileTypes[] = {
    {"バイナリファイル (*.bin)", "*.bin"},
    {"データファイル (*.dat)", "*.dat"},
    {"テキストファイル (*.txt)", "*.txt"},
    {"すべてのファイル (*.*)", "*.*"},
};

// The names a file type lets through; "*.*" has always meant every file, names without a dot too.
QStringList ShownNames(const QString& text)
{
    for (const FileType& t : kFileTypes)
        if (text == QString::fromUtf8(t.text))
            return {QString::fromUtf8(t.pattern) == QStringLiteral("*.*") ? QStringLiteral("*")
                                                                          : QString::fromUtf8(t.pattern)};
    return {QStringLiteral("*")};
}

class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, const QString& title, const QString& folder, bool save)
        : QFileDialog(owner, title, folder, NtFileDialog::Filters())
    {
        NtFileDialog::UseFileTypes(*this);
        setAcceptMode(save ? AcceptSave : AcceptOpen);
        setFileMode(save ? AnyFile : ExistingFile);
    }

protected:
    void accept() override
    {
        // A file to save goes into a folder that exists: a name in a missing folder is refused
        // with the dialog's own warning and the dialog stays open (an open dialog already refuses
        // a file that does not exist).
        if (acceptMode() == AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                    QMessageBox::warning(this, windowTitle(),
                                         tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                                             .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

QString Run(QWidget* owner, const QString& title, const QString& folder, bool save)
{
    FileDialog dialog(owner, title, folder, save);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString NtFileDialog::Filters()
{
    QStringList texts;
    for (const FileType& t : kFileTypes) texts << QString::fromUtf8(t.text);
    return texts.join(QStringLiteral(";;"));
}

void NtFileDialog::UseFileTypes(QFileDialog& dialog)
{
    // The platform's own dialog would read "*.*" as names with a dot; ours is told what it means.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!types || !model) return;
    // The dialog's own handling of a chosen type also puts the type's extension on the name typed
    // in a save dialog ("data.txt" became "data.*", a file named with a star); here a type only
    // filters what is shown.
    QObject::disconnect(types, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)));
    QObject::connect(types, &QComboBox::activated, &dialog,
                     [types, model](int index) { model->setNameFilters(ShownNames(types->itemText(index))); });
}

QString NtFileDialog::OpenFileDialog(QWidget* owner, const QString& title, const QString& initialFolder) const
{
    return Run(owner, title, initialFolder, false);
}

QString NtFileDialog::SaveFileDialog(QWidget* owner, const QString& title, const QString& initialFolder) const
{
    return Run(owner, title, initialFolder, true);
}

bool NtFileDialog::FileExistence(const QString& path) const
{
    return qz::FileExistence(path.toStdString());
}

} // namespace qz
