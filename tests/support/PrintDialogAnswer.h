#pragma once
// Answers the next print dialog as an operator does on a machine without an installed printer: the
// print-to-file entry, `file` typed as its file name, then OK. Call just before the action that opens
// the dialog; the answer runs once the dialog is up.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace qz::test {

// `answered` (when given) is set once the dialog was found and answered.
inline void AnswerPrintDialogWithFile(const QString& file, bool* answered = nullptr)
{
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [file, answered, poll](int left) {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (left > 0) QTimer::singleShot(10, [poll, left] { (*poll)(left - 1); });
            return;
        }
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains(QStringLiteral("PDF"))) printers->setCurrentIndex(i);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(file);
        if (answered) *answered = true;
        dialog->accept();
        *poll = nullptr;   // ends the self-reference
    };
    QTimer::singleShot(0, [poll] { (*poll)(2000); });
}

} // namespace qz::test
