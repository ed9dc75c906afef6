#include "main/controls/QmButtonXPBlue.h"
#include "base/foundation/AtomicFile.h"
#include "main/foundation/FormDlgAbout.h"
#include "main/foundation/FormFont.h"
#include "main/foundation/OptionArrows.h"
#include "main/foundation/PrintHelpers.h"
#include "base/foundation/Settings.h"
#include "tests/support/HeaderClick.h"
#include "tests/support/TempDataDir.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include "tests/main/TabLayoutCheck.h"

#include <gtest/gtest.h>

namespace qz {

TEST(FormFont, ResolvesToAnIpaGothicFace)
{
    QWidget form;
    UseFormFont(form);
    QLabel child(QStringLiteral("患者ＩＤ"), &form);
    const QString family = QFontInfo(child.font()).family();
    EXPECT_TRUE(family.startsWith(QStringLiteral("IPA")) || family == QStringLiteral("MS UI Gothic")) << family.toStdString();
    EXPECT_DOUBLE_EQ(child.font().pointSizeF(), 9.0);
}

// An arrow goes to the next or previous option that can take it, wrapping round, and chooses it.
TEST(OptionArrows, AnArrowChoosesTheOptionItMovesTo)
{
    struct Case { int from; Qt::Key key; bool secondDisabled; int to; } cases[] = {
        {0, Qt::Key_Right, false, 1}, {0, Qt::Key_Down, false, 1}, {2, Qt::Key_Right, false, 0},
        {0, Qt::Key_Left, false, 2}, {1, Qt::Key_Up, false, 0}, {0, Qt::Key_Right, true, 2},
    };
    for (const Case& c : cases) {
        QWidget window;
        std::vector<QRadioButton*> options;
        for (const char* text : {"A", "B", "C"}) options.push_back(new QRadioButton(QString::fromLatin1(text), &window));
        qz::SelectOptionsByArrows({options[0], options[1], options[2]});
        options[1]->setEnabled(!c.secondDisabled);
        window.show();
        QTest::keyClick(options[static_cast<size_t>(c.from)], c.key);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(options[static_cast<size_t>(i)]->isChecked(), i == c.to) << c.from << " " << c.key << " " << i;
    }
}

TEST(PrintHelpers, HeaderClicksSortAndReverse)
{
    // Real clicks: Qt's header acts on a click before the list does, so the order must come out
    // right after whatever Qt did with it.
    QTreeWidget tree;
    tree.setColumnCount(3);
    for (auto row : {QStringList{"b", "2", "10"}, QStringList{"a", "3", "9"}, QStringList{"c", "1", "100"}})
        tree.addTopLevelItem(new QTreeWidgetItem(row));
    SortOnHeaderClicks(&tree);
    tree.resize(400, 200);
    tree.show();
    using test::ClickHeader;
    using test::ColumnTexts;
    ClickHeader(&tree, 2);
    EXPECT_EQ(ColumnTexts(tree, 2), "10 100 9");  // text order
    ClickHeader(&tree, 2);
    EXPECT_EQ(ColumnTexts(tree, 2), "9 100 10");
    ClickHeader(&tree, 2);
    EXPECT_EQ(ColumnTexts(tree, 2), "10 100 9");
    ClickHeader(&tree, 1);  // a new column starts ascending
    EXPECT_EQ(ColumnTexts(tree, 1), "1 2 3");
    ClickHeader(&tree, 0);
    EXPECT_EQ(ColumnTexts(tree, 0), "a b c");
    ClickHeader(&tree, 0);
    EXPECT_EQ(ColumnTexts(tree, 0), "c b a");

    // A refill stays sorted by the last sort, and the next click goes on from it.
    tree.clear();
    for (auto row : {QStringList{"a", "2", "10"}, QStringList{"d", "3", "9"}, QStringList{"b", "1", "8"}})
        tree.addTopLevelItem(new QTreeWidgetItem(row));
    EXPECT_EQ(ColumnTexts(tree, 0), "d b a");
    EXPECT_TRUE(tree.header()->sectionsClickable());
    ClickHeader(&tree, 0);
    EXPECT_EQ(ColumnTexts(tree, 0), "a b d");
    ClickHeader(&tree, 1);
    EXPECT_EQ(ColumnTexts(tree, 1), "1 2 3");
}

TEST(PrintHelpers, PrinterLookupAndCharacterCells)
{
    QPrinter printer;
    QString before = printer.printerName();
    EXPECT_EQ(PrinterCheck(QStringLiteral("no such printer \u2603"), printer), 0);
    EXPECT_EQ(printer.printerName(), before);

    // 120 dpi: a cell is 10 pixels across and 20 down.
    QImage image(400, 200, QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(120 / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(120 / 0.0254 + 0.5));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PrinterPrint(painter, 3, 2, QStringLiteral("■"), 12);
    }
    int minX = 1000, minY = 1000;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) { minX = std::min(minX, x); minY = std::min(minY, y); }
    EXPECT_GE(minX, 30);
    EXPECT_LT(minX, 40);
    EXPECT_GE(minY, 40);
    EXPECT_LT(minY, 60);
}

TEST(FormDlgAbout, ShowsItsTextsPlacesItselfAndOpensThePage)
{
    Settings settings;
    settings.Set("User", "DispPos", "1");
    settings.Set("User", "DispX", "100");
    settings.Set("User", "DispY", "50");
    QRect screen(0, 0, 1280, 1024);
    QSize size(410, 289);
    EXPECT_EQ(FormDlgAbout::PlaceFor(settings, size, screen), QPoint(100, 50));  // (1500, 750) twips
    settings.Set("User", "DispX", "x");
    EXPECT_EQ(FormDlgAbout::PlaceFor(settings, size, screen), QPoint(435, 367));
    settings.Set("User", "DispPos", "0");
    EXPECT_EQ(FormDlgAbout::PlaceFor(settings, size, screen), QPoint(435, 367));

    std::vector<QUrl> opened;
    std::vector<bool> waiting;  // the hourglass while the page is being opened
    bool fails = false;
    FormDlgAbout about(settings, nullptr, [&](const QUrl& u) {
        opened.push_back(u);
        waiting.push_back(QGuiApplication::overrideCursor() &&
                          QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
        return !fails;
    });
    EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(about.labelVersion->text(), QStringLiteral("20200416"));
    EXPECT_EQ(about.labelTitle->text(), QStringLiteral("QZ_Varnet"));
    EXPECT_EQ(about.buttonOk->Caption(), QStringLiteral("OK"));
    EXPECT_EQ(about.size(), size);
    const QRect icon = about.findChild<QLabel*>(QStringLiteral("pictureAppIcon"))->geometry();
    EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("label1"))->geometry().intersects(icon));
    QImage shot = about.grab().toImage();
    EXPECT_FALSE(shot.isNull());

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(about.labelWebPage, &release);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(kAboutWebPage)));
    // A browser that cannot be started leaves the default pointer too.
    fails = true;
    QApplication::sendEvent(about.labelWebPage, &release);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_TRUE(waiting[0] && waiting[1]);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    about.show();
    {
        const std::vector<std::string> faults = qz::test::TabLayoutFaults(about);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
    about.buttonOk->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

} // namespace qz
