#include "main/controls/OleColor.h"

#include "base/paint/ColorMath.h"

namespace qz::controls {

QColor OleColor(std::uint32_t ole)
{
    const paint::Rgb c = paint::SplitRgb(paint::OleToRgb(ole));
    return QColor(c.r, c.g, c.b);
}

std::uint32_t OleValue(const QColor& colour)
{
    if (!colour.isValid()) return 0;
    const QColor c = colour.toRgb();
    return paint::MakeRgb({c.red(), c.green(), c.blue()});
}

} // namespace qz::controls
