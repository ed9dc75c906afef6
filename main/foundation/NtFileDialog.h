#pragma once
// Open and save dialogs with the fixed list of file types, and a test whether a file exists.
#include <QString>

class QFileDialog;
class QWidget;

namespace qz {

class NtFileDialog {
public:
    // "バイナリファイル (*.bin)", "データファイル (*.dat)", "テキストファイル (*.txt)",
    // "すべてのファイル (*.*)" in QFileDialog's form; the first is selected when a dialog opens.
    static QString Filters();
    // Makes the list of file types behave as it always has in this program (done for both
    // dialogs): "すべてのファイル (*.*)" shows every file, names without an extension too, and
    // choosing a type only changes which files are shown, never the name the operator typed.
    static void UseFileTypes(QFileDialog& dialog);

    // The chosen existing file's full path; "" when the user cancels.
    QString OpenFileDialog(QWidget* owner, const QString& title, const QString& initialFolder) const;
    // The chosen path in an existing folder (the dialog asks before an existing file is
    // overwritten and refuses a folder that does not exist); "" on cancel.
    QString SaveFileDialog(QWidget* owner, const QString& title, const QString& initialFolder) const;
    // True when an ordinary, visible file matches the path (wildcards "*" and "?" allowed in the
    // file name); folders and hidden files do not count; any error gives false.
    bool FileExistence(const QString& path) const;
};

} // namespace qz
