#include "main/foundation/PrintHelpers.h"

#include "main/foundation/PrintTarget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPaintDevice>
#include <QPrinter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTableView>
#include <QTreeView>

#include <filesystem>

namespace qz {
namespace {

// The sort key and order are the list's own (kept on the view), not the header's: with sorting on,
// Qt flips the header's indicator on a click before the click reaches the list, which would turn
// every second click into no change. The indicator is therefore hidden, which keeps Qt from
// flipping it, and the order is decided here alone.
constexpr const char* kSortColumn = "qzSortColumn";
constexpr const char* kSortOrder = "qzSortOrder";

template <typename View>
void SortBy(View* view, QHeaderView* header, int column)
{
    if (!view || !header || column < 0) return;
    bool known = false;
    const int last = view->property(kSortColumn).toInt(&known);
    Qt::SortOrder order = Qt::AscendingOrder;
    if (known && last == column && view->property(kSortOrder).toInt() == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    view->setProperty(kSortColumn, column);
    view->setProperty(kSortOrder, static_cast<int>(order));
    view->setSortingEnabled(true);
    header->setSortIndicatorShown(false);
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

void SortOnHeaderClicks(QTreeView* view)
{
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view](int column) { ListViewSort(view, column); });
}

int PrinterCheck(const QString& deviceName, QPrinter& printer)
{
    const std::string device = deviceName.toStdString();
    if (IsPdfFileDevice(device)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(NextPdfFile(device).string()));
        return 1;
    }
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName() == deviceName) {
            printer.setPrinterName(info.printerName());
            return 1;
        }
    }
    return 0;
}

void SelectPrinter(const std::string& name, std::string& current, QPrinter& printer)
{
    if (PrinterCheck(QString::fromStdString(name), printer)) current = name;
    else if (!current.empty()) PrinterCheck(QString::fromStdString(current), printer);
}

std::string ChosenDevice(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const std::string file = printer.outputFileName().toStdString();
        if (file.empty()) return {};
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(file, ec);
        if (ec) p = file;
        // Only a name ending in ".pdf" is taken for a file later: a name without it gets it.
        std::string device = p.string();
        if (!IsPdfFileDevice(device)) device += ".pdf";
        return device;
    }
    return printer.printerName().toStdString();
}

bool ChoosePrinter(QWidget* parent, const QString& title, std::string& device)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted) return false;
    device = ChosenDevice(printer);
    return true;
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
