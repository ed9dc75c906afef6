#pragma once
// List-view column sort and printer helpers on Qt.
#include <QString>

#include <string>

class QFont;
class QPainter;
class QPrinter;
class QTableView;
class QTreeView;
class QWidget;

namespace qz {

// A click on the header of `column` (0-based) sorts the view by that column's text: ascending, or
// the reverse of the current order when the view is already sorted by that column.
void ListViewSort(QTreeView* view, int column);
void ListViewSort(QTableView* view, int column);
// Makes every click on the view's header a ListViewSort of that column. Once sorted, the view stays
// sorted: rows added later take their places in that order.
void SortOnHeaderClicks(QTreeView* view);

// 1 when an installed printer has exactly this device name (letter case counts), or the name is a
// PDF file device (PrintTarget.h); `printer` is then set to it (to the next free file of that name).
// 0 leaves `printer` as it was.
int PrinterCheck(const QString& deviceName, QPrinter& printer);
// Selects the printer a job names: the named one when installed (it then becomes the program's
// current printer, `current`), else the current one (empty: the system's default).
void SelectPrinter(const std::string& name, std::string& current, QPrinter& printer);

// What a print dialog's choice names as a device: the chosen printer, or for a print to a PDF file
// that file as an absolute path ending in ".pdf" (a PDF file device, PrintTarget.h). Empty when the
// dialog named neither.
std::string ChosenDevice(const QPrinter& printer);
// The platform's print dialog under `title` (none when empty): false when cancelled, else `device`
// is ChosenDevice of the choice.
bool ChoosePrinter(QWidget* parent, const QString& title, std::string& device);

// The result sheets' Mincho font ("ＭＳ Ｐ明朝" where installed, else a Japanese serif font).
QFont MinchoFont(double pointSize);
// Prints `text` as one line at (x, y) in character cells of 1/12 inch across and 1/6 inch down,
// from the top-left corner of the printable area the painter was begun on.
void PrinterPrint(QPainter& painter, int x, int y, const QString& text, int fontSize);

} // namespace qz
