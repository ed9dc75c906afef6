#pragma once
// The face of the XP-style push buttons (the blue button of the main program, the silver one of
// the capture programs): a pure function of size, properties and state, painted into an image.
// The two kinds share the layout of caption and picture, the gradient, the hot and focus rings
// and the rounded outline; they differ by palette, the pressed face and the inner frame.
#include "base/paint/ColorMath.h"
#include "base/paint/Raster.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

namespace qz::button {

using paint::Rgb;

enum State { Normal = 0, Hot = 1, Pressed = 2, Disabled = 3 };
// Blue: flat pressed face with bands, rings straight on the gradient. Silver: pressed gradient,
// a white inner frame under the rings.
enum class Style { Blue, Silver };

// The picture drawn over the face at an opacity (0..1), rounded and kept in 0..255.
Rgb BlendPixel(const Rgb& background, const Rgb& picture, double opacity);

// The colours derived from the button's back, fore and mask colours (OLE colours).
struct Colors {
    Rgb face, faceDark, focus, text, disabledFace, disabledText, hot, mask, light;
};
inline constexpr std::uint32_t kBlueBackColor = 0x00E6EBEC;
inline constexpr std::uint32_t kDefaultMaskColor = 0x00C0C0C0;
// `pressedShade` darkens the face for the pressed look (blue -0.05, silver -0.1).
Colors DeriveColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor, float pressedShade);

struct FaceInput {
    Style style = Style::Blue;
    int w = 0, h = 0;
    int state = Normal;
    bool hasFocus = false, formActive = false, showDefault = false;
    bool mouseHeld = false, mouseOver = false;
    bool value = false, checkBoxMode = false, enabled = true;
    int buttonShape = 0;  // 0 rounded, 1 left square, 2 right square, 3 all square
    Colors colors = DeriveColors(kBlueBackColor, 0, kDefaultMaskColor, -0.05f);
    QString caption;
    QFont font;
    // A picture with an alpha channel is drawn as an icon, one without as a bitmap.
    QImage pictureNormal, pictureHot, pictureDown;
    int pictureAlignment = 4;
    QSize pictureSize;         // PictureSizeW x PictureSizeH
    double opacity = 1.0;      // PictureOpacity / 100, a single-precision fraction
    bool useMask = true;
};

struct Layout {
    QRect caption;  // left, top, width, height
    QRect picture;
};

// Places a caption block of `text` size and a picture of `picture` size (none when empty) on a
// w x h face by one of the nine alignments (margins 4; anything else puts the picture at 0, 0).
Layout LayoutFace(int w, int h, QSize text, bool hasCaption, QSize picture, int alignment);
// The same with the caption measured in the input's font (word wrap, centred lines).
Layout LayoutFace(const FaceInput& in);

// The pixels of the window: a rectangle with 5 x 5 rounded corners, a half squared by shape 1
// (left), 2 (right) or 3 (both).
paint::Region FaceRegion(int w, int h, int shape);

// The face of `in.state`, w x h, ARGB: pixels outside FaceRegion are transparent.
QImage PaintFace(const FaceInput& in);

} // namespace qz::button
