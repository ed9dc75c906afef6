#pragma once
// List-view column sort and printer helpers on Qt.
#include <QString>

class QFont;
class QPainter;
class QPrinter;
class QTableView;
class QTreeView;

namespace qz {

// A click on the header of `column` (0-based) sorts the view by that column's text: ascending, or
// the reverse of the current order when the view is already sorted by that column.
void ListViewSort(QTreeView* view, int column);
void ListViewSort(QTableView* view, int column);

// 1 when an installed printer has exactly this device name (letter case counts); `printer` is then
// set to it. 0 leaves `printer` as it was.
int PrinterCheck(const QString& deviceName, QPrinter& printer);

// The result sheets' Mincho font ("ＭＳ Ｐ明朝" where installed, else a Japanese serif font).
QFont MinchoFont(double pointSize);
// Prints `text` as one line at (x, y) in character cells of 1/12 inch across and 1/6 inch down,
// from the top-left corner of the printable area the painter was begun on.
void PrinterPrint(QPainter& painter, int x, int y, const QString& text, int fontSize);

} // namespace qz
