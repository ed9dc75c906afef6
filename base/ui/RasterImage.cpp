#include "base/ui/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace qz::controls {

QImage NewFaceImage(int w, int h)
{
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32);
    img.fill(0xFF000000u);
    return img;
}

paint::Raster RasterOver(QImage& img)
{
    if (img.format() != QImage::Format_ARGB32 && img.format() != QImage::Format_RGB32)
        img.convertTo(QImage::Format_ARGB32);
    if (img.isNull()) return paint::Raster();
    return paint::Raster::Over(reinterpret_cast<std::uint32_t*>(img.bits()), img.width(), img.height(),
                               static_cast<int>(img.bytesPerLine() / 4));
}

QImage ToImage(const paint::Raster& raster)
{
    QImage img(raster.Width(), raster.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < raster.Height(); ++y)
        std::memcpy(img.scanLine(y), raster.Bits() + static_cast<std::size_t>(y) * raster.Stride(),
                    static_cast<std::size_t>(raster.Width()) * 4);
    return img;
}

void ClipToRegion(QImage& img, const paint::Region& region)
{
    paint::Raster r = RasterOver(img);
    r.ClipTo(region);
}

QRegion ToQRegion(const paint::Region& region)
{
    QRegion out;
    for (int y = 0; y < region.Height(); ++y) {
        int x = 0;
        while (x < region.Width()) {
            if (!region.Contains(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < region.Width() && region.Contains(x, y)) ++x;
            out += QRect(start, y, x - start, 1);
        }
    }
    return out;
}

} // namespace qz::controls
