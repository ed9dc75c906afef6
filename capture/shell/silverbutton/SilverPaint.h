#pragma once
// Paints one state of the silver push button into an image: the pure half of the control, so that
// its pixels can be checked without a window.
#include "capture/shell/silverbutton/SilverColors.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

namespace qz::silver {

enum State { Normal = 0, Hot = 1, Pressed = 2, Disabled = 3 };

struct FaceInput {
    int w = 0, h = 0;
    int state = Normal;
    bool hasFocus = false, formActive = false, showDefault = false;
    bool mouseHeld = false, mouseOver = false;
    bool value = false, checkBoxMode = false, enabled = true;
    int buttonShape = 0;  // 0 rounded, 1 left square, 2 right square, 3 all square
    Colors colors = SetColors(kDefaultBackColor, 0);
    QString caption;
    QFont font;
    QImage pictureNormal, pictureHot, pictureDown;
    int pictureAlignment = 4;
    QSize pictureSize;         // PictureSizeW x PictureSizeH
    double opacity = 1.0;      // PictureOpacity / 100
    bool useMask = true;
};

struct Layout {
    QRect caption;  // left, top, width, height
    QRect picture;
};

// Places caption and picture (margins 4).
Layout LayoutFace(const FaceInput& in);

// The face of `in.state`, w x h, ARGB: pixels outside the rounded window region are transparent.
QImage PaintFace(const FaceInput& in);

} // namespace qz::silver
