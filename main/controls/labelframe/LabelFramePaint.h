#pragma once
// The hover label frame: a rounded rectangle filled with the back colour and outlined in the border
// colour, with a one-line caption inside its top-left corner. Pixels outside the rounded outline
// are transparent, so the host shows through the corners.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

namespace qz::controls {

struct LabelFrameFace {
    int w = 0, h = 0;                    // pixels
    std::uint32_t backColor = 0x00FFFFFF; // OLE colours
    std::uint32_t borderColor = 0x00B99D7F;
    std::uint32_t textColor = 0x00000000;
    QString caption = QStringLiteral("WpLabel1");
    int alignment = 0;                   // 0 left, 1 right, 2 centre
    QFont font;
};

// The smallest frame, pixels (405 x 315 twips).
inline constexpr int kLabelFrameMinW = 27, kLabelFrameMinH = 21;

// The caption box: 105 twips from the left rim, 90 from the top, 75 from the right and bottom.
QRect LabelFrameCaptionRect(int w, int h);

QImage PaintLabelFrame(const LabelFrameFace& in);

} // namespace qz::controls
