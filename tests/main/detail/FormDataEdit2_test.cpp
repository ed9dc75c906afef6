#include "main/detail/FormDataEdit2.h"
#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/container/XPContainer.h"
#include "tests/main/detail/DetailFixture.h"
#include "tests/support/EnterSweep.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qz::detail {
namespace {

controls::XPContainer* BoxTitled(QWidget& form, const char* prefix)
{
    for (controls::XPContainer* b : form.findChildren<controls::XPContainer*>())
        if (b->Caption().startsWith(QString::fromUtf8(prefix))) return b;
    return nullptr;
}

// Two records of P1 on 2026-12-15 (three items) and one a fortnight before.
void SeedDays(test::DetailDb& data)
{
    data.AddHead({"00000001", "P1", "20261215", "093000", "0490", "XT-1800", "20", {{"KOMOKU09", "B77"}}});
    data.AddHead({"00000002", "P1", "20261215", "141500", "2360", "DCA", "30", {}});
    data.AddHead({"00000003", "P1", "20261201", "080000", "0490", "XT-1800", "20", {}});
    data.AddPatient("P1", "山田太郎", "1", "19700101");
    data.AddItem("00000001", "0001", "0490001", "WBC", "6.2");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.50");
    data.AddItem("00000002", "0001", "2360001", "HbA1c", "5.8");
}

TEST(FormDataEdit2, ListsTheDayRedisplaysByTicksAndSendsPerRecord)
{
    test::DetailDb data;
    SeedDays(data);
    test::FakePrompter prompter;
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    FormDataEdit2 form(data.db(), DetailSettings{}, "P1", "20261215", &prompter,
                       [&](const std::string& key, const std::vector<std::string>& codes) {
                           calls.push_back({key, codes});
                           return 0;
                       });
    controls::XPContainer* dayBox = BoxTitled(form, "検査日");
    ASSERT_NE(dayBox, nullptr);
    EXPECT_EQ(dayBox->Caption().toStdString(), "検査日：2026/12/15  ( 2 件)");
    auto lists = form.findChildren<QTreeWidget*>();
    ASSERT_EQ(lists.size(), 2);
    QTreeWidget* days = lists[0]->columnCount() == 2 ? lists[0] : lists[1];
    QTreeWidget* items = days == lists[0] ? lists[1] : lists[0];
    ASSERT_EQ(days->topLevelItemCount(), 2);
    EXPECT_EQ(days->topLevelItem(1)->text(1).toStdString(), "(2360) DCA");
    ASSERT_EQ(items->topLevelItemCount(), 3);
    EXPECT_EQ(items->topLevelItem(2)->text(0).toStdString(), "00000002-2360001");
    bool sawBarcode = false;
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8("ﾊﾞｰｺｰﾄNo:B77") && !l->isHidden()) sawBarcode = true;
    EXPECT_TRUE(sawBarcode);

    QImage image(form.size(), QImage::Format_ARGB32);
    form.render(&image);
    EXPECT_FALSE(image.isNull());
    if (const char* dir = std::getenv("QZ_SNAPSHOT_DIR")) image.save(QString(dir) + "/FormDataEdit2.png");

    form.tickDay(1, false);
    form.redisplay();
    EXPECT_EQ(days->topLevelItemCount(), 2);
    EXPECT_EQ(days->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(items->topLevelItemCount(), 2);
    EXPECT_EQ(dayBox->Caption().toStdString(), "検査日：2026/12/15  ( 1 件)");

    form.tickItem(0, true);
    form.tickItem(1, true);
    form.send();
    const decltype(calls) expected = {{"00000001", {"0490001", "0490002"}}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(items->topLevelItem(0)->checkState(0), Qt::Unchecked);

    // A day move that finds nothing leaves the lists and the operator's ticks as they were.
    form.next();
    EXPECT_EQ(prompter.last(), "次のデータがありません。");
    EXPECT_EQ(days->topLevelItem(1)->checkState(0), Qt::Unchecked);
    form.back();
    ASSERT_EQ(days->topLevelItemCount(), 1);
    EXPECT_EQ(days->topLevelItem(0)->text(0).toStdString(), "00000003");
    EXPECT_EQ(dayBox->Caption().toStdString(), "検査日：2026/12/01  ( 1 件)");
}

QmButtonXPSilver* SilverTitled(QWidget& form, const char* caption)
{
    for (QmButtonXPSilver* b : form.findChildren<QmButtonXPSilver*>())
        if (b->Caption() == QString::fromUtf8(caption)) return b;
    return nullptr;
}

TEST(FormDataEdit2, PatientPanelFonts)
{
    test::DetailDb data;
    SeedDays(data);
    test::FakePrompter prompter;
    FormDataEdit2 form(data.db(), DetailSettings{}, "P1", "20261215", &prompter);
    std::vector<QLineEdit*> boxes;
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("P1") || e->text() == QStringLiteral("山田太郎")) boxes.push_back(e);
    ASSERT_EQ(boxes.size(), 2u);
    for (QLineEdit* e : boxes) EXPECT_DOUBLE_EQ(e->font().pointSizeF(), 11.25);
    for (QLabel* l : form.findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("患者ID") || l->text() == QStringLiteral("性　別"))
            EXPECT_DOUBLE_EQ(l->font().pointSizeF(), 9.75);
        if (l->text().startsWith(QStringLiteral("ﾊﾞｰｺｰﾄ"))) EXPECT_DOUBLE_EQ(l->font().pointSizeF(), 11.25);
    }
}

TEST(FormDataEdit2, SilverButtonsWearTheirFacesAndActOnAMouseClick)
{
    test::DetailDb data;
    SeedDays(data);
    test::FakePrompter prompter;
    std::vector<std::string> sent;
    FormDataEdit2 form(data.db(), DetailSettings{}, "P1", "20261215", &prompter,
                       [&](const std::string& key, const std::vector<std::string>&) {
                           sent.push_back(key);
                           return 0;
                       });
    // Orange faces update and redisplay, green ones send and open the linked record.
    struct Face { const char* caption; bool green; } faces[] = {
        {"更　新", false}, {"再表示", false}, {"送　信", true}, {"QZ_Base", true}};
    for (const Face& f : faces) {
        QmButtonXPSilver* b = SilverTitled(form, f.caption);
        ASSERT_NE(b, nullptr) << f.caption;
        const QColor c = b->Face().pixelColor(b->width() / 2, b->height() - 4);
        if (f.green) EXPECT_TRUE(c.green() > c.red() && c.green() > c.blue()) << f.caption << " " << c.name().toStdString();
        else EXPECT_TRUE(c.red() > c.green() && c.green() > c.blue()) << f.caption << " " << c.name().toStdString();
    }

    controls::XPContainer* dayBox = BoxTitled(form, "検査日");
    ASSERT_NE(dayBox, nullptr);
    form.tickDay(1, false);
    QTest::mouseClick(SilverTitled(form, "再表示"), Qt::LeftButton);
    EXPECT_EQ(dayBox->Caption().toStdString(), "検査日：2026/12/15  ( 1 件)");
    form.tickItem(0, true);
    QTest::mouseClick(SilverTitled(form, "送　信"), Qt::LeftButton);
    EXPECT_EQ(sent, std::vector<std::string>{"00000001"});
}

TEST(FormDataEdit2, EnterInThePatientIdLooksUpAndEnterInNoBoxPressesAButton)
{
    test::DetailDb data;
    SeedDays(data);
    data.AddPatient("P2", "佐藤花子", "2", "19800101");
    test::FakePrompter prompter;
    FormDataEdit2 form(data.db(), DetailSettings{}, "P1", "20261215", &prompter);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QLineEdit* id = nullptr;
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("P1")) id = e;
    ASSERT_NE(id, nullptr);
    id->setFocus();
    id->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    bool named = false;
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("佐藤花子")) named = true;
    EXPECT_TRUE(named) << "Enter in the ID box looks the patient up";

    const qz::test::EnterSweep sweep = qz::test::SweepEnter(form);
    EXPECT_GE(sweep.boxes, 3);
    EXPECT_TRUE(sweep.faults.empty()) << ::testing::PrintToString(sweep.faults);
    EXPECT_TRUE(prompter.questions.empty()) << ::testing::PrintToString(prompter.questions);
    EXPECT_EQ(data.HeadValue("00000001", "KANJYAID"), "P1") << "nothing is stored by Enter";
}

} // namespace
} // namespace qz::detail
