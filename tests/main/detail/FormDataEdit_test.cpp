#include "main/detail/FormDataEdit.h"
#include "tests/main/detail/DetailFixture.h"

#include <QImage>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qz::detail {
namespace {

TEST(FormDataEdit, ShowsTheRecordAndSendsTickedItemsInDisplayOrder)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "30", {{"KOMOKU09", "B123"}}});
    data.AddPatient("P1", "山田太郎", "1", "19700101");
    data.AddItem("00000001", "0001", "0490001", "WBC", "6.2");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.50");
    test::FakePrompter prompter;
    std::vector<std::string> sent;
    FormDataEdit form(data.db(), DetailSettings{}, "00000001", &prompter,
                      [&](const std::string&, const std::vector<std::string>& codes) {
                          sent = codes;
                          return 0;
                      });
    auto* tree = form.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(5).toStdString(), "4.50");
    bool sawStatus = false;
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8("30 ( 送信済 )")) sawStatus = true;
    EXPECT_TRUE(sawStatus);

    // Sorted by name: RBC shows before WBC; the send keeps the shown order.
    tree->sortByColumn(1, Qt::AscendingOrder);
    form.tickItem(0, true);
    form.tickItem(1, true);
    form.send();
    EXPECT_EQ(sent, (std::vector<std::string>{"0490002", "0490001"}));
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);

    QImage image(form.size(), QImage::Format_ARGB32);
    form.render(&image);
    EXPECT_FALSE(image.isNull());
    if (const char* dir = std::getenv("QZ_SNAPSHOT_DIR")) image.save(QString(dir) + "/FormDataEdit.png");
}

TEST(FormDataEdit, EscapeKeepsTheWindowAndWhatWasTyped)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "20", {}});
    test::FakePrompter prompter;
    FormDataEdit form(data.db(), DetailSettings{}, "00000001", &prompter);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLineEdit* id = nullptr;
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("P1")) id = e;
    ASSERT_NE(id, nullptr);
    id->setFocus();
    id->end(false);
    QTest::keyClicks(id, QStringLiteral("23"));
    QTest::keyClick(id, Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(id->text(), QStringLiteral("P123"));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The window's own ways out still close it.
    QAction* exit = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("終了(&X)")) exit = a;
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace qz::detail
