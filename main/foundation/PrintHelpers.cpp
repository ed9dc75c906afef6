#include "main/foundation/PrintHelpers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPaintDevice>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>
#include <QTreeView>

namespace qz {
namespace {

template <typename View>
void SortBy(View* view, QHeaderView* header, int column)
{
    if (!view || !header || column < 0) return;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (view->isSortingEnabled() && header->sortIndicatorSection() == column)
        order = header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    view->setSortingEnabled(true);
    view->sortByColumn(column, order);
}

} // namespace

void ListViewSort(QTreeView* view, int column)
{
    SortBy(view, view ? view->header() : nullptr, column);
}

void ListViewSort(QTableView* view, int column)
{
    SortBy(view, view ? view->horizontalHeader() : nullptr, column);
}

int PrinterCheck(const QString& deviceName, QPrinter& printer)
{
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName() == deviceName) {
            printer.setPrinterName(info.printerName());
            return 1;
        }
    }
    return 0;
}

QFont MinchoFont(double pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho"), QStringLiteral("IPAPMincho"),
                      QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")});
    font.setPointSizeF(pointSize);
    return font;
}

void PrinterPrint(QPainter& painter, int x, int y, const QString& text, int fontSize)
{
    QPaintDevice* device = painter.device();
    if (!device) return;
    QFont font = MinchoFont(fontSize);
    painter.setFont(font);
    QFontMetricsF metrics(font, device);
    double left = x * device->logicalDpiX() / 12.0;
    double top = y * device->logicalDpiY() / 6.0;
    painter.drawText(QPointF(left, top + metrics.ascent()), text);
}

} // namespace qz
