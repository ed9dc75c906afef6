#pragma once
// The label windows' rules without widgets. The barcode window: its choices taken from the held
// BarCode settings, the input checks in their order, and the label that 作成 builds from the
// choices (the held settings are never written). The patient label: its fields and their places
// on the label in twips. Both windows check the destination, printer and print position alike.
#include "main/foundation/Barcode.h"

#include <array>
#include <string>
#include <vector>

namespace qz::db { struct Patient; }

namespace qz::entry {

inline constexpr std::array<const char*, 6> kBarStyleNames = {"JAN-8", "JAN-13", "ITF", "CODE-39", "NW-7", "CODE-128"};
inline constexpr std::array<const char*, 5> kBarStartStop = {"", "A", "B", "C", "D"};
inline constexpr std::array<const char*, 3> kBarLineWeights = {"1:2", "1:2.5", "1:3"};
inline constexpr std::array<const char*, 9> kBarDpiNames = {"96dpi",  "150dpi", "200dpi", "300dpi", "360dpi",
                                                            "400dpi", "600dpi", "720dpi", "1200dpi"};
inline constexpr std::array<int, 9> kBarDpis = {96, 150, 200, 300, 360, 400, 600, 720, 1200};
inline constexpr std::array<const char*, 6> kBarAlignNames = {"中央", "中央 マージンなし", "左寄",
                                                              "左寄 マージンなし", "右寄", "右寄 マージンなし"};

// What the window shows; list choices are 0-based entry numbers, -1 for none.
struct BarcodeChoices {
    int style = -1;
    std::string start, stop;      // "" or "A".."D"
    bool checkDigit = false, hideData = false, withName = false;
    int out = -1;                 // 0 printer, 1 screen, -1 none chosen
    std::string printer, startX, startY;
    int lineWeight = 0, align = 0, dpi = 6;
    std::string id, name;         // typed ID, patient name shown
};

BarcodeChoices BarcodeChoicesFrom(const qz::BarcodeSettings& held);

// Position boxes and the like: a signed decimal number, full-width digits included (they are then
// refused by the half-width test that follows).
bool IsTypedNumber(const std::string& text);

// The checks both label windows make after their own: destination (0 printer, 1 screen, else
// none), printer name when printing, then X and Y (empty, not a number, double-byte).
std::string LabelOutputCheck(int out, const std::string& printer, const std::string& x, const std::string& y);

// The checks of 作成 in their order; the first failure's message, "" when all pass. A type other
// than NW-7 sets both character lists back to their empty entry.
std::string BarcodeInputCheck(BarcodeChoices& c);

// The label of the choices (after the checks). `message` is set, and nothing may be built, when no
// type is chosen or the type cannot encode the data.
qz::BarcodeLabel BarcodeFormLabel(const BarcodeChoices& c);

// The patient label's texts.
struct PatientLabelData {
    std::string id, kana, name, sex, birth, comment;
};
// The label of a typed ID: `found` null when no patient has it (every field but the ID line's
// brackets and the comment stays empty). The ID shows as typed.
PatientLabelData PatientLabelFor(const std::string& typedId, const qz::db::Patient* found, const std::string& comment);

// One field of the patient label (3105 x 1935 twips).
struct LabelField {
    double left, top, width, height, pointSize;
    std::string text;
    bool box = false;   // the comment: wraps inside its box
};
inline constexpr double kPatientLabelWidth = 3105, kPatientLabelHeight = 1935;
std::vector<LabelField> PatientLabelFields(const PatientLabelData& data);

} // namespace qz::entry
