#pragma once
// The Qt side of the controls' pixel surface (paint/Raster.h).
//
// A face painter draws lines and fills on a paint::Raster and text or pictures with a QPainter;
// both can work on one image:
//   QImage img = controls::NewFaceImage(w, h);       // ARGB32, opaque black
//   paint::Raster r = controls::RasterOver(img);     // draws straight into img's pixels
//   r.Gradient(...); ...                             // QPainter p(&img) for the caption
//   controls::ClipToRegion(img, region);             // outside the window region: transparent
// and the widget takes the same region as its mask (ToQRegion) so clicks outside fall through.
#include "base/paint/Raster.h"

#include <QImage>
#include <QRegion>

namespace qz::controls {

// A w x h image in the raster's pixel layout (ARGB32), opaque black.
QImage NewFaceImage(int w, int h);
// A raster drawing into the image's pixels (converted to ARGB32 first when it has another format).
// The view is valid while the image lives and is not resized, copied-on-write or converted.
paint::Raster RasterOver(QImage& img);
// A copy of the raster as an ARGB32 image.
QImage ToImage(const paint::Raster& raster);
// Makes every pixel of the image outside the region transparent.
void ClipToRegion(QImage& img, const paint::Region& region);
// The region's pixels as a QRegion (for QWidget::setMask).
QRegion ToQRegion(const paint::Region& region);

} // namespace qz::controls
