#pragma once
// Painting and printing of sample barcode labels (Qt side of Barcode.h).
#include "main/foundation/Barcode.h"

#include <string>

class QFont;
class QImage;
class QPainter;
class QPrinter;

namespace qz {

class Settings;

// The name line's font: "ＭＳ Ｐゴシック" where installed, else a Japanese sans-serif font.
QFont NameLineFont();

// Paints the barcode area (bars and the data text) of `label`. The painter's coordinates are
// twips with the view's top-left corner at the origin.
void PaintBarcodeArea(QPainter& painter, const BarcodeLabel& label, const EncodedBars& bars);
// Paints the whole label view: white ground, the barcode area and, for the view with the name
// line, the caption. Same coordinates.
void PaintBarcodeLabel(QPainter& painter, const BarcodeLabel& label, const EncodedBars& bars);
// The label view as an image at `dpi` dots per inch (white ground).
QImage RenderBarcodeLabel(const BarcodeLabel& label, int dpi);

// Prints the label view as one page on `printer` (twips scaled to the printer's resolution); false
// when the printer could not be started or finished.
bool PrintBarcodeLabel(QPrinter& printer, const BarcodeLabel& label);

struct BarcodePrintResult {
    std::string message;    // to show with the error icon, titled with the program name
    bool printed = false;
};

// Prints one sample label as the BarCode settings say. `printer` is the printer to use when given
// (tests print to PDF); otherwise the label goes to the printer named by BarPrinter, which then
// becomes the program's current printer (`currentPrinter`, when given), or, when no installed
// printer has that name, to the current printer.
BarcodePrintResult BarcodePrint(const Settings& settings, const std::string& patientId, const std::string& orderNo,
                                const std::string& sampleBarcode, const PatientNameLookup& nameOf,
                                QPrinter* printer = nullptr, std::string* currentPrinter = nullptr);

} // namespace qz
