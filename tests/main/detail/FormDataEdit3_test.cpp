/*
 * Builds the grid window on two records of one patient, adds lines to its list by clicking cells
 * and sends the lines that are still ticked. The grid has a row for each item and the dates
 * across, newest first. A click on a value becomes a line in the tree, and the send hands the
 * ticked lines to the callback as a record key with its item codes. The records have to be stored
 * before the window is built.
 */
#include "main/detail/FormDataEdit3.h"
#include "tests/main/detail/DetailFixture.h"

#include <QImage>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qz::detail {
namespace {

TEST(FormDataEdit3, ShowsTheGridAndSendsTheClickedValues)
{
    test::DetailDb data;
    data.AddHead({"00000001", "P1", "20261201", "093000", "0490", "XT-1800", "20", {}});
    data.AddHead({"00000002", "P1", "20261215", "093000", "0490", "XT-1800", "20", {}});
    data.AddPatient("P1", "山田太郎", "2", "19700101");
    data.AddItem("00000001", "0001", "0490001", "WBC", "6.2");
    data.AddItem("00000001", "0002", "0490002", "RBC", "4.50");
    data.AddItem("00000002", "0001", "0490001", "WBC", "7.0");
    test::FakePrompter prompter;
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    FormDataEdit3 form(data.db(), DetailSettings{}, {"P1", "20261215", "093000", "0490"}, &prompter,
                       [&](const std::string& key, const std::vector<std::string>& codes) {
                           calls.push_back({key, codes});
                           return 0;
                       });
    auto* grid = form.findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "2026/12/15");
    // Two records fill two of the six columns; the third keeps an empty heading.
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text().toStdString(), "");
    EXPECT_EQ(grid->verticalHeaderItem(1)->text().toStdString(), "RBC");
    EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "7.0");
    EXPECT_EQ(grid->item(1, 1)->text().toStdString(), "4.50");
    EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(211, 211, 211));

    auto* lines = form.findChild<QTreeWidget*>();
    ASSERT_NE(lines, nullptr);
    // The arguments are row and column counted from 1, while grid->item counts from 0. Row 2,
    // column 1 is RBC on 2026/12/15, and record 00000002 holds only WBC.
    form.clickCell(2, 1);   // no value on that date: nothing added
    EXPECT_EQ(lines->topLevelItemCount(), 0);
    form.clickCell(1, 1);
    form.clickCell(2, 2);
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    EXPECT_EQ(lines->topLevelItem(0)->text(0).toStdString(), "00000002-0490001");
    EXPECT_EQ(lines->topLevelItem(0)->text(3).toStdString(), "7.0");
    EXPECT_EQ(lines->topLevelItem(1)->text(1).toStdString(), "2026/12/01");

    QImage image(form.size(), QImage::Format_ARGB32);
    form.render(&image);
    EXPECT_FALSE(image.isNull());
    if (const char* dir = std::getenv("QZ_SNAPSHOT_DIR")) image.save(QString(dir) + "/FormDataEdit3.png");

    // Lines arrive ticked, so unticking the first leaves just the RBC line of 00000001 to send.
    form.tickLine(0, false);
    form.send();
    const decltype(calls) expected = {{"00000001", {"0490002"}}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(prompter.last(), "出力完了しました。");
    EXPECT_EQ(lines->topLevelItem(1)->checkState(0), Qt::Checked);   // ticks stay
}

} // namespace
} // namespace qz::detail
