#include "main/foundation/NtFileDialog.h"

#include "base/foundation/Files.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

namespace qz {
namespace {

const QString kAllFiles = QStringLiteral("すべてのファイル (*.*)");

// The save dialog takes a path only in a folder that is there; the open dialog's own check
// already wants an existing file.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        if (acceptMode() == AcceptSave) {
            const QStringList files = selectedFiles();
            const QFileInfo chosen(files.isEmpty() ? QString() : files.first());
            if (!files.isEmpty() && !chosen.isDir() && !chosen.absoluteDir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("%1\nフォルダが存在しません。フォルダ名を確認して下さい。")
                                         .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

QString Run(QWidget* owner, const QString& title, const QString& folder, bool save)
{
    FileDialog dialog(owner, title, folder, NtFileDialog::Filters());
    NtFileDialog::ShowAllFilesForStar(dialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString NtFileDialog::Filters()
{
    return QStringLiteral("バイナリファイル (*.bin);;データファイル (*.dat);;テキストファイル (*.txt);;"
                          "すべてのファイル (*.*)");
}

void NtFileDialog::ShowAllFilesForStar(QFileDialog& dialog)
{
    // The platform's own dialog would read "*.*" as names with a dot; ours is told what it means.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // "*.*" has always meant every file, names without an extension too: once the dialog has set
    // its own filter for that entry, every name is let through instead.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        if (filter != kAllFiles) return;
        if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({QStringLiteral("*")});
    });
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
