#include "main/foundation/NtFileDialog.h"

#include "base/foundation/Files.h"

#include <QFileDialog>

namespace qz {
namespace {

QString Run(QWidget* owner, const QString& title, const QString& folder, bool save)
{
    QFileDialog dialog(owner, title, folder, NtFileDialog::Filters());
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
