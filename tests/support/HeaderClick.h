#pragma once
// Clicks a list's column header the way the operator does (press and release on the section), so
// that what Qt's header does with the click happens before the list sees it.
#include <QHeaderView>
#include <QString>
#include <QTest>
#include <QTreeWidget>

namespace qz::test {

inline void ClickHeader(QHeaderView* header, int column)
{
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

inline void ClickHeader(QTreeView* view, int column) { ClickHeader(view->header(), column); }

// The texts of `column` from the top row down, separated by one blank.
inline QString ColumnTexts(const QTreeWidget& list, int column)
{
    QString s;
    for (int i = 0; i < list.topLevelItemCount(); ++i) s += list.topLevelItem(i)->text(column) + " ";
    return s.trimmed();
}

} // namespace qz::test
