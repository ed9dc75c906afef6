#pragma once
// Pixel probes for the owner-drawn controls' face tests.
#include "base/paint/ColorMath.h"

#include <QImage>

namespace qz::controls::test {

inline paint::Rgb At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

// True where the face leaves the pixel fully transparent.
inline bool Clear(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) == 0; }

} // namespace qz::controls::test
