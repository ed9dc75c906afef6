/*
 * Turns the stored barcode settings and an order's identifiers into a label plan, encodes the
 * plan's data with libzint, and places the resulting bars in twips. The steps are separate calls
 * joined by plain structs: the plan gives style, data and check digit to the encoder, then the
 * encoded widths and the same plan go to the layout. Nothing is remembered between calls. Problems
 * travel as data, first as the plan's message, then as the encoder's ok and error, and a failed
 * encoding ends as an empty layout.
 */
#include "main/foundation/Barcode.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <zint.h>

namespace qz {
namespace {

// Accepts exactly one digit below count, so with count 6 "5" gives 5, while "6", "05" and an empty
// text give the fallback. The single-digit test limits count to 10.
int ChoiceOr(const std::string& value, int count, int fallback)
{
    if (value.size() == 1 && value[0] >= '0' && value[0] < '0' + count) return value[0] - '0';
    return fallback;
}

// Empty text is refused, which keeps missing data from being padded into a number by the JAN
// styles.
bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCodabarGuard(char c)
{
    return c == 'A' || c == 'B' || c == 'C' || c == 'D';
}

} // namespace

BarcodeSettings BarcodeSettingsFrom(const Settings& s)
{
    BarcodeSettings b;
    // The field's initial value is handed over as the default, so the initialisers in
    // BarcodeSettings are the defaults for this section.
    auto get = [&](const char* key, std::string& field) { field = s.Get("BarCode", key, field); };
    get("BarOut", b.out);
    get("BarPrinter", b.printer);
    get("BarName", b.name);
    get("BarStyle", b.style);
    get("BarStart", b.start);
    get("BarStop", b.stop);
    get("BarCheck", b.check);
    get("BarShowData", b.showData);
    get("BarLineWeight", b.lineWeight);
    get("BarAlign", b.align);
    get("BarDpi", b.dpi);
    get("BarStartX", b.startX);
    get("BarStartY", b.startY);
    return b;
}

BarcodeLabel PlanBarcodeLabel(const BarcodeSettings& s, std::string_view patientId, std::string_view orderNo,
                              std::string_view sampleBarcode, const PatientNameLookup& nameOf)
{
    BarcodeLabel l;
    // Only "1" ends here with a message. A value other than "0" or "1" still gets a full plan, but
    // with print left false.
    if (s.out == "1") {
        l.message = kBarOutMessage;
        return l;
    }
    // An unset printer is asked for instead of printing on whatever printer happens to be current.
    if (Trim(s.printer).empty()) {
        l.message = kBarPrinterMessage;
        return l;
    }
    l.printer = s.printer;
    std::string id = Trim(patientId);
    l.withName = s.name == "1";
    std::string name = l.withName && nameOf ? nameOf(id) : std::string();

    l.style = ChoiceOr(s.style, 6, -1);
    l.checkDigit = (s.style == "2" || s.style == "3" || s.style == "4") && s.check == "1";
    l.hideText = s.showData == "1";
    l.lineWeight = ChoiceOr(s.lineWeight, 3, 0);
    static const int kDpis[] = {96, 150, 200, 300, 360, 400, 600, 720, 1200};
    // The setting is an index, not a resolution: "2" selects 200 dpi, and an unusable value falls
    // back to index 6, 600 dpi.
    l.dpi = kDpis[ChoiceOr(s.dpi, 9, 6)];
    l.align = ChoiceOr(s.align, 6, 0);

    // The first candidate that is not blank wins: sample barcode, then order number, then patient
    // ID. If all are blank, data stays empty.
    for (std::string_view candidate : {sampleBarcode, orderNo, patientId}) {
        std::string t = Trim(candidate);
        if (!t.empty()) {
            l.data = t;
            break;
        }
    }
    // JAN data is brought to 7 or 12 digits, leaving the last digit of the symbol to be computed
    // by the encoder. Data with other characters passes unchanged.
    if (s.style == "4") l.data = s.start + l.data + s.stop;
    else if (s.style == "0" && AllDigits(l.data)) l.data = FormatNumber(l.data, "0000000");
    else if (s.style == "1" && AllDigits(l.data)) l.data = FormatNumber(l.data, "000000000000");

    l.print = s.out == "0";
    l.left = Val(s.startX);
    l.top = Val(s.startY);
    l.nameLeft = l.left;
    l.nameTop = l.top + label::kControlHeight + label::kNameGap;
    if (Trim(orderNo).empty())
        l.caption = "(" + id + ") " + name;
    else
        l.caption = "   (" + id + ")" + name + " [" + std::string(sampleBarcode) + "]";
    return l;
}

EncodedBars EncodeBarcode(int style, std::string_view data, bool checkDigit)
{
    EncodedBars out;
    int symbology = 0;
    std::string input(data);
    switch (static_cast<BarStyle>(style)) {
    // Both JAN styles share one symbology because libzint picks the EAN variant from the input
    // length. The padding done in PlanBarcodeLabel is therefore what separates JAN-8 from JAN-13.
    case BarStyle::Jan8:
    case BarStyle::Jan13: symbology = BARCODE_EANX; break;
    case BarStyle::Itf: symbology = BARCODE_C25INTER; break;
    case BarStyle::Code39: symbology = BARCODE_CODE39; break;
    case BarStyle::Nw7:
        symbology = BARCODE_CODABAR;
        // NW-7 cannot stand without its start and stop characters; an empty setting gets "A".
        if (input.empty() || !IsCodabarGuard(input.front())) input.insert(input.begin(), 'A');
        // The size test covers a lone guard: "A" counts as the start character only and becomes
        // "AA", while "123" becomes "A123A".
        if (input.size() < 2 || !IsCodabarGuard(input.back())) input.push_back('A');
        break;
    case BarStyle::Code128: symbology = BARCODE_CODE128; break;
    default:
        out.error = "unknown barcode style";
        return out;
    }
    // The deleter frees the symbol on every return path, so error and text must be copied into the
    // result before leaving.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        out.error = "out of memory";
        return out;
    }
    sym->symbology = symbology;
    // EAN and CODE-128 carry their own mandatory check digit, so the option is set only for the
    // symbologies where it is a choice.
    if (checkDigit && symbology != BARCODE_EANX && symbology != BARCODE_CODE128) sym->option_2 = 1;
    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(input.data()),
                             static_cast<int>(input.size()));
    // Codes below ZINT_ERROR are warnings, and a symbol that came with one is still used.
    if (rc >= ZINT_ERROR || sym->rows < 1 || sym->width < 1) {
        out.error = sym->errtxt;
        return out;
    }
    out.twoWidths = symbology == BARCODE_C25INTER || symbology == BARCODE_CODE39 || symbology == BARCODE_CODABAR;
    // Runs of equal modules in the first row: bar, space, bar...
    auto module = [&](int i) { return (sym->encoded_data[0][i / 8] >> (i % 8)) & 1; };
    int i = 0;
    while (i < sym->width && !module(i)) ++i;  // symbols start with a bar
    // Light modules at the end are dropped like those at the start, so the list begins and ends
    // with a bar and the layout alone decides the margins.
    int last = sym->width - 1;
    while (last >= 0 && !module(last)) --last;
    while (i <= last) {
        int v = module(i), run = 0;
        while (i <= last && module(i) == v) {
            ++run;
            ++i;
        }
        // A wide element is stored as 2 however many modules it spans, since LayoutBarcode applies
        // the line weight's own ratio.
        out.widths.push_back(out.twoWidths ? (run > 1 ? 2 : 1) : run);
    }
    out.text = reinterpret_cast<const char*>(sym->text);
    out.ok = true;
    return out;
}

BarLayout LayoutBarcode(const EncodedBars& bars, const BarcodeLabel& l)
{
    BarLayout out;
    if (!bars.ok || bars.widths.empty()) return out;
    static const double kRatios[] = {2.0, 2.5, 3.0};
    double ratio = kRatios[std::clamp(l.lineWeight, 0, 2)];
    double dot = 1440.0 / std::max(1, l.dpi);
    double textHeight = l.hideText ? 0 : 200;
    double barHeight = label::kControlHeight - textHeight;

    double units = 0;
    for (int w : bars.widths) units += bars.twoWidths ? (w == 2 ? ratio : 1.0) : w;
    bool margin = l.align % 2 == 0;
    const double quiet = 10;  // quiet zone on each side, in narrow units
    long availDots = static_cast<long>(std::floor(label::kControlWidth / dot));
    // The narrow width is the largest whole number of dots that fits. At 600 dpi a dot is 2.4
    // twips and 1056 dots are available; a 95-module JAN-13 with margins needs 115 units, so n is
    // 9 and a module is 21.6 twips. The minimum of 1 keeps oversized data drawable, though wider
    // than the area.
    long n = std::max(1L, static_cast<long>(std::floor(availDots / (units + (margin ? 2 * quiet : 0)))));
    // Rounded to whole dots as well: ratio 2.5 with n = 3 gives 8 dots, not 7.5. The block is
    // summed from these rounded widths so that the alignment matches what is drawn.
    long wide = std::lround(ratio * n);

    std::vector<long> dots;
    long block = 0;
    for (int w : bars.widths) {
        long d = bars.twoWidths ? (w == 2 ? wide : n) : w * n;
        dots.push_back(d);
        block += d;
    }
    long offset = 0;
    long quietDots = margin ? static_cast<long>(quiet) * n : 0;
    switch (l.align) {
    case 0: case 1: offset = (availDots - block) / 2; break;
    case 2: case 3: offset = quietDots; break;
    default: offset = availDots - block - quietDots; break;
    }
    // The block can exceed the available dots when n was raised to 1 or wide elements were rounded
    // up; it then starts at the left edge instead of before it.
    offset = std::max(0L, offset);

    long x = offset;
    for (size_t i = 0; i < dots.size(); ++i) {
        // Even indexes are bars and odd ones spaces, so spaces only advance x.
        if (i % 2 == 0) out.bars.push_back({l.left + x * dot, l.top, dots[i] * dot, barHeight});
        x += dots[i];
    }
    out.narrow = n * dot;
    if (!l.hideText) {
        out.textBox = {l.left + offset * dot, l.top + barHeight, block * dot, textHeight};
        out.text = bars.text;
    }
    return out;
}

} // namespace qz
