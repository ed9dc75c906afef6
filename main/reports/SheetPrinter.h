#pragma once
// Printing of the result sheets (ResultSheet.h) on Qt PrintSupport: the automatic print after a
// result import and the print button's sheet of one record.
#include "main/reports/ResultSheet.h"

#include <functional>
#include <string>
#include <string_view>

namespace qz::reports {

// True when `device` names an installed printer (exact name) or a PDF file (PrintTarget.h).
bool PrinterAvailable(const std::string& device);

// Prints the pages that `layout` gives for the printer's last line as one job on `device`. False
// when the printer cannot be opened; an empty layout starts no job and gives true.
bool PrintSheet(const std::string& device, const std::function<SheetPages(int lastLine)>& layout);

struct SheetPrintContext {
    qz::sql::Database& db;
    const qz::Settings& settings;
    // The current printer: the slot's printer chosen by a sheet stays current after the call.
    std::string& current;
};

// The automatic print of a stored record with the importing slot's Print value ("2": the
// pre-printed forms, else the standard sheet) on the printer of the record's slot. Returns the
// status-bar text ("" for none).
std::string KensaPrint(SheetPrintContext ctx, std::string_view keyNo, std::string_view printKind);
// The print button's sheet of one record by PrintMode of section User: "0" none, "2" the forms on
// the slot's printer (which becomes current), else the standard sheet on the current printer
// with item names cut to nine characters. Returns the status-bar text.
std::string KensaPrint2(SheetPrintContext ctx, std::string_view keyNo);

} // namespace qz::reports
