// In a test program of its own: the default locale and the translator stay for the whole run.
#include "base/ui/JapaneseUi.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qz {

TEST(JapaneseUi, StandardButtonsAndDatePickersSpeakJapanese)
{
    ASSERT_TRUE(UseJapanese(*QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QDateEdit picker(QDate(2026, 12, 14));
    EXPECT_EQ(picker.locale().dayName(1), QStringLiteral("月曜日"));
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("12月"));
}

} // namespace qz
