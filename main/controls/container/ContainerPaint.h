#pragma once
// The captioned gradient container: a one-pixel border, a 23-pixel header strip with a vertical
// gradient and a bold caption, and a body with a second vertical gradient; without a header
// (Style other than 0) the body gradient fills the whole panel. A pure function of size and
// properties.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace qz::controls {

// Colours are OLE colour values (0x00BBGGRR, or 0x800000nn for a system colour).
struct ContainerColors {
    std::uint32_t headerLight = 0x00F7E0D3, headerDark = 0x00EDC5A7;
    std::uint32_t backLight = 0x00FCF4EF, backDark = 0x00FAE8DC;
    std::uint32_t border = 0x00DCC1AD, text = 0x007B2D02;
    bool operator==(const ContainerColors&) const = default;
};

// The set most windows store with Theme 10: a grey header with a white caption over a flat body.
inline constexpr ContainerColors kGreyPanelColors{0x00E0E0E0, 0x00404040, 0x00FBFDFB, 0x00FBFDFB, 0x00808080, 0x00FFFFFF};

// The colour set of Theme 0..11; false for any other value.
bool ContainerTheme(int theme, ContainerColors& colors);

struct ContainerFace {
    int w = 0, h = 0;
    ContainerColors colors;
    QString caption = QStringLiteral("XPContainer");
    int style = 0;  // 0 with header, any other value without
    QFont font;     // the caption's font (drawn bold)
};

inline constexpr int kContainerHeaderHeight = 23;
inline constexpr int kContainerBodyTop = 24;

// The light-to-dark rows of a gradient n rows long (0x00BBGGRR): the first row the light colour,
// row n - 1 the dark one, each channel stepped in single precision; `extra` rows continue one step
// further each. Empty when n is below 2.
std::vector<std::uint32_t> ContainerGradient(std::uint32_t light, std::uint32_t dark, int n, int extra = 0);

// The caption's rectangle in the panel (its text size, 10 pixels into the header, centred in its
// height); empty without a header.
QRect ContainerCaptionRect(const ContainerFace& in);

QImage PaintContainer(const ContainerFace& in);

} // namespace qz::controls
