// Enter as the windows' set-up leaves it (the window tests' main makes it as every program does):
// a dialog's buttons are pressed by Enter only when the window made one its default, and a
// message box keeps its first button as the default.
#include "base/ui/button/XPButton.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qz {
namespace {

// A record window in small: an ID box, then the store and send buttons.
struct Window {
    QDialog dialog;
    QLineEdit* id = new QLineEdit(&dialog);
    QPushButton* store = new button::XPButton(button::Style::Silver, &dialog);
    QPushButton* send = new QPushButton(QStringLiteral("送信"), &dialog);
    Window()
    {
        store->setText(QStringLiteral("更新"));
        id->setGeometry(10, 10, 100, 22);
        store->setGeometry(120, 10, 60, 22);
        send->setGeometry(190, 10, 60, 22);
    }
    void typeEnterInTheId()
    {
        dialog.show();
        dialog.activateWindow();
        id->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, id);
        QTest::keyClicks(focused, QStringLiteral("1234"));
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    }
};

TEST(DefaultButtons, EnterInABoxPressesOnlyTheButtonTheWindowMadeItsDefault)
{
    {
        Window w;
        QSignalSpy stored(w.store, &QPushButton::clicked), sent(w.send, &QPushButton::clicked);
        w.typeEnterInTheId();
        EXPECT_EQ(stored.count(), 0);
        EXPECT_EQ(sent.count(), 0);
        EXPECT_TRUE(w.dialog.isVisible()) << "Enter neither accepts nor closes the window";
        EXPECT_EQ(QApplication::focusWidget(), w.id);
        EXPECT_EQ(w.id->text(), QStringLiteral("1234"));
        // Focus passing over a button does not make it the default for the boxes after it.
        w.store->setFocus();
        w.id->setFocus();
        QTest::keyClick(w.id, Qt::Key_Return);
        EXPECT_EQ(stored.count(), 0);
    }
    {
        Window w;
        w.send->setDefault(true);
        QSignalSpy stored(w.store, &QPushButton::clicked), sent(w.send, &QPushButton::clicked);
        w.typeEnterInTheId();
        EXPECT_EQ(stored.count(), 0);
        EXPECT_EQ(sent.count(), 2) << "Return and the keypad's Enter";
    }
}

QMessageBox::StandardButton AnswerByKey(QMessageBox& box, Qt::Key key)
{
    test::AnswerMessageBoxByKey(key);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

TEST(DefaultButtons, MessageBoxesAnswerEnterWithTheirFirstButtonAndEscapeWithCancel)
{
    QDialog owner;
    owner.show();
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("QZ_Varnet"), QStringLiteral("データを更新します。"),
                        QMessageBox::Ok | QMessageBox::Cancel, &owner);
        EXPECT_EQ(AnswerByKey(box, Qt::Key_Return), QMessageBox::Ok);
    }
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("QZ_Varnet"), QStringLiteral("データを更新します。"),
                        QMessageBox::Ok | QMessageBox::Cancel, &owner);
        EXPECT_EQ(AnswerByKey(box, Qt::Key_Escape), QMessageBox::Cancel);
    }
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("QZ_Varnet"), QStringLiteral("更新完了しました。"),
                        QMessageBox::Ok, &owner);
        EXPECT_EQ(AnswerByKey(box, Qt::Key_Return), QMessageBox::Ok);
    }
}

} // namespace
} // namespace qz
