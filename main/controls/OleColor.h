#pragma once
// OLE colour values (0x00BBGGRR, or 0x800000nn for system colour nn) on the Qt side. Property
// values of the owner-drawn controls stay OLE colours; a QColor is made only where Qt draws
// (captions, style sheets).
#include <QColor>

#include <cstdint>

namespace qz::controls {

// The opaque colour of an OLE colour value; system colours come from the controls' fixed table
// and an untranslatable value is black (paint::OleToRgb).
QColor OleColor(std::uint32_t ole);
// The RGB value 0x00BBGGRR of a colour (its alpha ignored); an invalid colour gives black.
std::uint32_t OleValue(const QColor& colour);

} // namespace qz::controls
