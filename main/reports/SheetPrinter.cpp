/*
 * Prints result sheets on a printer or into a PDF file and returns a status text, empty unless
 * printing failed. KensaPrint and KensaPrint2 read the record and settle the layout and the
 * device. PrintSheet then prepares the device and calls the layout back with the last usable line,
 * because the page height is known only at that point. Draw paints the pages it gets.
 */
#include "main/reports/SheetPrinter.h"

#include "main/foundation/PrintHelpers.h"
#include "base/foundation/Settings.h"
#include "main/foundation/PrintTarget.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace qz::reports {
namespace {

// Lines of 1/6 inch the printable area holds below its top: line y spans y/6 to (y+1)/6 inch.
int LastLineOf(QPrinter& printer)
{
    const double inches = printer.pageRect(QPrinter::Inch).height();
    return static_cast<int>(std::floor(inches * 6.0)) - 1;
}

bool Draw(QPrinter& printer, const std::function<SheetPages(int)>& layout, bool& drawn)
{
    // The layout runs before the painter begins, so an empty sheet starts no print job and counts
    // as success with drawn false.
    const SheetPages pages = layout(LastLineOf(printer));
    drawn = !pages.empty();
    if (!drawn) return true;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The painter's begin already provides the first page; a call for n = 0 would put a blank
        // one in front.
        if (n > 0) printer.newPage();
        for (const SheetText& t : pages[n])
            qz::PrinterPrint(painter, t.x, t.y, QString::fromStdString(t.text), t.size);
    }
    return painter.end();
}

// The sheet and its choice of printer for the automatic print and the forms of the button.
std::string SlotSheet(SheetPrintContext& ctx, const SheetRecord& r, bool forms, const StandardOptions& o)
{
    // A record without a header has no instrument code to look up, so it stays with the current
    // printer.
    if (r.hasHeader) {
        if (r.kikiCd.empty() || (forms && !HasSpecialForm(r.kikiCd))) return {};
        auto choice = forms ? SlotPrinter(ctx.settings, r.kikiCd, {"1", "2"}) : SlotPrinter(ctx.settings, r.kikiCd, {"1"});
        // A slot that is set not to print is no error and gives no text; a code without a slot, or
        // a device that is not available, does.
        if (choice && choice->kind == PrinterChoice::NoPrint) return {};
        if (!choice || !PrinterAvailable(choice->device)) return kNoPrinterText;
        ctx.current = choice->device;
    }
    const bool ok = PrintSheet(ctx.current, [&](int lastLine) {
        if (forms) return SpecialForm(r);
        StandardOptions withPage = o;
        withPage.lastLine = lastLine;
        return StandardSheet(r, withPage);
    });
    return ok ? std::string() : kNoPrinterText;
}

} // namespace

bool PrinterAvailable(const std::string& device)
{
    // A PDF device is a file target, so no installed printer is looked up for it.
    if (IsPdfFileDevice(device)) return true;
    QPrinter printer;
    return qz::PrinterCheck(QString::fromStdString(device), printer) == 1;
}

bool PrintSheet(const std::string& device, const std::function<SheetPages(int lastLine)>& layout)
{
    QPrinter printer(QPrinter::HighResolution);
    if (IsPdfFileDevice(device)) {
        // The whole page is the printable area of a file; the document appears under its name
        // only once it is complete.
        const fs::path target = NextPdfFile(device);
        const fs::path part = target.string() + ".part";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        printer.setOutputFileName(QString::fromStdString(part.string()));
        bool drawn = false;
        const bool ok = Draw(printer, layout, drawn);
        std::error_code ec;
        // The partial file goes in both cases, but the result differs: a failed drawing returns
        // false, an empty sheet true. The error code keeps remove from throwing when there is no
        // such file.
        if (!ok || !drawn) {
            fs::remove(part, ec);
            return ok;
        }
        // Draw has ended the painter by now, so the file is complete before it gets its final
        // name. A failed rename counts as a failed print.
        fs::rename(part, target, ec);
        return !ec;
    }
    if (qz::PrinterCheck(QString::fromStdString(device), printer) != 1) return false;
    bool drawn = false;
    return Draw(printer, layout, drawn);
}

std::string KensaPrint(SheetPrintContext ctx, std::string_view keyNo, std::string_view printKind)
{
    const SheetRecord r = ReadSheetRecord(ctx.db, keyNo);
    return SlotSheet(ctx, r, printKind == "2", StandardOptionsOf(ctx.settings));
}

std::string KensaPrint2(SheetPrintContext ctx, std::string_view keyNo)
{
    const std::string mode = ctx.settings.Get("User", "PrintMode");
    // Mode "0" prints nothing and "2" prints the form on the slot's printer; other modes print the
    // standard sheet on the current printer without asking the slots.
    if (mode == "0") return {};
    const SheetRecord r = ReadSheetRecord(ctx.db, keyNo);
    if (mode == "2") return SlotSheet(ctx, r, true, {});
    // StandardSheet would give no pages here either, but returning first avoids a missing-printer
    // text for a sheet that has nothing to print.
    if (r.hasHeader && r.kikiCd.empty()) return {};
    StandardOptions o = StandardOptionsOf(ctx.settings);
    o.nameChars = 9;
    const bool ok = PrintSheet(ctx.current, [&](int lastLine) {
        // Replaces the default of 60 with what the opened device really holds.
        o.lastLine = lastLine;
        return StandardSheet(r, o);
    });
    return ok ? std::string() : kNoPrinterText;
}

} // namespace qz::reports
