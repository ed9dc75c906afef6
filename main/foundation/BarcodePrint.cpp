/*
 * Draws a planned barcode label through one painting routine, onto an image or a printer. Each
 * output scales its painter from twips to device dots, encodes the label's data and calls
 * PaintBarcodeLabel, which fills the ground, draws the bars and adds the name line if wanted.
 * BarcodePrint runs the whole path from settings to paper and stops early when the plan has a
 * message or is not meant for printing.
 */
#include "main/foundation/BarcodePrint.h"

#include "main/foundation/PrintHelpers.h"
#include "base/foundation/Settings.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace qz {
namespace {

QRectF ToQt(const Rect& r)
{
    return QRectF(r.x, r.y, r.w, r.h);
}

} // namespace

QFont NameLineFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
    // The painter works in twips: 20 twips to the point.
    font.setPixelSize(static_cast<int>(label::kNamePointSize * 20 + 0.5));
    return font;
}

void PaintBarcodeArea(QPainter& painter, const BarcodeLabel& label, const EncodedBars& bars)
{
    BarLayout layout = LayoutBarcode(bars, label);
    painter.save();
    // Without a pen each rectangle keeps its exact width; an outline would thicken the bars and
    // narrow the spaces.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const Rect& bar : layout.bars) painter.drawRect(ToQt(bar));
    if (!layout.text.empty()) {
        QFont font;
        font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"), QStringLiteral("DejaVu Sans Mono")});
        font.setPixelSize(160);  // 8 points
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(ToQt(layout.textBox), Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(layout.text));
    }
    painter.restore();
}

void PaintBarcodeLabel(QPainter& painter, const BarcodeLabel& label, const EncodedBars& bars)
{
    // The parameter hides the namespace of the same name except before "::", so label.withName
    // reads the plan and label::kView2Height the constant.
    double height = label.withName ? label::kView2Height : label::kViewHeight;
    painter.fillRect(QRectF(0, 0, label::kViewWidth, height), Qt::white);
    PaintBarcodeArea(painter, label, bars);
    if (label.withName) {
        painter.save();
        painter.setFont(NameLineFont());
        painter.setPen(Qt::black);
        painter.drawText(QRectF(label.nameLeft, label.nameTop, label::kNameWidth, label::kNameHeight),
                         Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(label.caption));
        painter.restore();
    }
}

QImage RenderBarcodeLabel(const BarcodeLabel& label, int dpi)
{
    double height = label.withName ? label::kView2Height : label::kViewHeight;
    // At 96 dpi the scale is 1/15, so a label without the name line is 168 by 59 pixels. Bar
    // widths still follow the label's own dpi, not this one, and may fall between pixels.
    double scale = dpi / 1440.0;
    QImage image(static_cast<int>(label::kViewWidth * scale + 0.5), static_cast<int>(height * scale + 0.5),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintBarcodeLabel(painter, label, EncodeBarcode(label.style, label.data, label.checkDigit));
    return image;
}

BarcodePrintResult BarcodePrint(const Settings& settings, const std::string& patientId, const std::string& orderNo,
                                const std::string& sampleBarcode, const PatientNameLookup& nameOf, QPrinter* printer,
                                std::string* currentPrinter)
{
    BarcodePrintResult result;
    BarcodeLabel label = PlanBarcodeLabel(BarcodeSettingsFrom(settings), patientId, orderNo, sampleBarcode, nameOf);
    result.message = label.message;
    if (!label.message.empty() || !label.print) return result;

    QPrinter own(QPrinter::HighResolution);
    // A printer given by the caller is used as it stands: the plan's printer name is not applied
    // and currentPrinter is not touched.
    if (!printer) {
        printer = &own;
        std::string none;
        SelectPrinter(label.printer, currentPrinter ? *currentPrinter : none, *printer);
    }
    result.printed = PrintBarcodeLabel(*printer, label);
    return result;
}

bool PrintBarcodeLabel(QPrinter& printer, const BarcodeLabel& label)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    double scale = printer.resolution() / 1440.0;
    painter.scale(scale, scale);
    PaintBarcodeLabel(painter, label, EncodeBarcode(label.style, label.data, label.checkDigit));
    // Ending the painter here finishes the print job, and its result becomes the return value.
    return painter.end();
}

} // namespace qz
