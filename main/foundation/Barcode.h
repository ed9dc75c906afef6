#pragma once
// Barcode labels for samples: what the label holds (from the BarCode settings and the order's
// patient ID, order number and sample barcode), the bars of the six symbologies (encoded by
// libzint), and where every bar and text goes on the label in twips. Painting and printing are in
// BarcodePrint.h (Qt); this part has no Qt so its rules can be tested directly.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class Settings;

inline constexpr const char* kBarOutMessage = "バーコードの出力先指定を「プリンタ」に設定して下さい。";
inline constexpr const char* kBarPrinterMessage = "バーコードのプリンタ指定をして下さい。";

// Label geometry in twips (1/1440 inch).
namespace label {
inline constexpr double kViewWidth = 2520, kViewHeight = 885;    // barcode only
inline constexpr double kView2Height = 1455;                     // barcode and name line
inline constexpr double kControlWidth = 2535, kControlHeight = 855;
inline constexpr double kNameWidth = 2055, kNameHeight = 375, kNameGap = 100;
inline constexpr double kNamePointSize = 8.25;
} // namespace label

// The BarCode section's values (texts as stored).
struct BarcodeSettings {
    std::string out = "1", printer, name = "0", style = "3", start = "A", stop = "A", check = "0";
    std::string showData = "0", lineWeight = "0", align = "0", dpi = "6", startX = "0", startY = "0";
};
BarcodeSettings BarcodeSettingsFrom(const Settings& settings);

enum class BarStyle { Jan8 = 0, Jan13 = 1, Itf = 2, Code39 = 3, Nw7 = 4, Code128 = 5 };

struct BarcodeLabel {
    std::string message;        // not empty: show it (error icon), nothing is printed
    bool print = false;         // only BarOut "0" prints
    std::string printer;        // device name to print on
    bool withName = false;      // the view with the name line
    int style = 3;              // BarStyle, -1 for a value that names none
    bool checkDigit = false;
    bool hideText = false;
    int lineWeight = 0;         // 0 1:2, 1 1:2.5, 2 1:3
    int align = 0;              // 0 centre, 1 centre without margin, 2 left, 3 left w/o, 4 right, 5 right w/o
    int dpi = 600;
    std::string data;           // the data text given to the encoder
    double left = 0, top = 0;   // the barcode's place on the view (twips)
    double nameLeft = 0, nameTop = 0;
    std::string caption;        // the name line
};

// The patient's name for an ID ("" when not found); the patients table is read by its owner.
using PatientNameLookup = std::function<std::string(const std::string& patientId)>;

BarcodeLabel PlanBarcodeLabel(const BarcodeSettings& settings, std::string_view patientId, std::string_view orderNo,
                              std::string_view sampleBarcode, const PatientNameLookup& nameOf);

// The encoded symbol: elements alternate bar, space, bar... starting with a bar. For ITF, CODE-39
// and NW-7 each element is narrow or wide (the line weight decides the wide width); for JAN and
// CODE-128 each has a width in modules.
struct EncodedBars {
    bool ok = false;
    std::string error;
    bool twoWidths = false;
    std::vector<int> widths;    // modules, or 1 narrow / 2 wide
    std::string text;           // the human-readable line (check digit and start/stop included)
};
EncodedBars EncodeBarcode(int style, std::string_view data, bool checkDigit);

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};
// Bars and the data text placed in the barcode area at (left, top), sized in whole printer dots of
// the label's dpi (twips).
struct BarLayout {
    std::vector<Rect> bars;
    Rect textBox;               // empty when the text is hidden
    std::string text;
    double narrow = 0;          // narrow bar / module width
};
BarLayout LayoutBarcode(const EncodedBars& bars, const BarcodeLabel& label);

} // namespace qz
