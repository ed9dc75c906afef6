#pragma once
// Answers the next message box by a key on its focused button, as an operator does: Return for
// the box's default answer, Escape for Cancel. Call just before the action that opens the box; the
// key goes once the box is up. `text` (when given) gets the box's text.
//
// ModalCloser, while it lives, closes every modal window but `keep` that comes up (a message box
// with its Cancel answer) and names it in `opened`: a box the test did not expect shows as a
// failure instead of a test that waits for ever.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

inline void AnswerMessageBoxByKey(Qt::Key key, QString* text = nullptr)
{
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [key, text, poll](int left) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (left > 0) QTimer::singleShot(10, [poll, left] { (*poll)(left - 1); });
            return;
        }
        if (text) *text = box->text();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : static_cast<QWidget*>(box), key);
        *poll = nullptr;   // ends the self-reference
    };
    QTimer::singleShot(0, [poll] { (*poll)(2000); });
}

class ModalCloser {
public:
    explicit ModalCloser(const QWidget* keep = nullptr) : keep_(keep)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == keep_ || !modal->isVisible()) return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            opened.push_back((box ? box->text() : modal->windowTitle()).toStdString());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        timer_.start(20);
    }
    std::vector<std::string> opened;

private:
    const QWidget* keep_;
    QTimer timer_;
};

} // namespace qz::test
