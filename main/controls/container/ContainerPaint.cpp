#include "main/controls/container/ContainerPaint.h"

#include "main/controls/OleColor.h"
#include "base/ui/RasterImage.h"
#include "base/paint/Raster.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <array>

namespace qz::controls {
namespace {

constexpr std::uint32_t kButtonFace = 0x8000000F;

// HeaderLight, HeaderDark, BackLight, BackDark, Border, Text.
constexpr std::array<ContainerColors, 12> kThemes = {{
    {0x00F7E0D3, 0x00EDC5A7, 0x00FCF4EF, 0x00FAE8DC, 0x00DCC1AD, 0x007B2D02},
    {0x00ECDCD3, 0x00DABAA8, 0x00F8F2EF, 0x00F1E5DD, 0x00D6B4A0, 0x004B2A17},
    {0x00D8E5C8, 0x00B1CB92, 0x00F1F5EB, 0x00E1EBD5, 0x00AAC688, 0x00213B00},
    {0x00E0EAE8, 0x00C2D6D1, 0x00F4F8F7, 0x00E7EFED, 0x00BCD3CD, 0x00324741},
    {0x00F1E3C8, 0x00E4C992, 0x00FAF5EB, 0x00F5EAD5, 0x00E2C488, 0x00553900},
    {0x00DAF2E3, 0x00B5E5C8, 0x00F1FAF5, 0x00E3F5EA, 0x00AEE3C3, 0x00245738},
    {0x00D2E2FD, 0x00A7C6FA, 0x00EFF5FE, 0x00DDE9FD, 0x009FC0FA, 0x0016366D},
    {0x00E3E3D6, 0x00C9C9AE, 0x00F5F5F0, 0x00EAEAE0, 0x00C4C4A6, 0x0039391D},
    {0x00EAD7DF, 0x00D5B0BF, 0x00F7F1F3, 0x00EFE1E6, 0x00D1A9B9, 0x0046202F},
    {0x00D6D2FB, 0x00AEA6F8, 0x00F0EFFE, 0x00E0DDFC, 0x00A79EF7, 0x001D156A},
    {0x00ECEAE9, 0x00D9D6D3, 0x00F8F7F7, 0x00F1EFEE, 0x00D6D2CF, 0x004A4744},
    {0x00E4FAFC, 0x00B9EEF4, 0x00EEFCFD, 0x00DCF7FA, 0x0095E1EA, 0x0066D5E1},
}};

QFont CaptionFont(const QFont& font)
{
    QFont f = font;
    f.setBold(true);
    return f;
}

} // namespace

bool ContainerTheme(int theme, ContainerColors& colors)
{
    if (theme < 0 || theme >= static_cast<int>(kThemes.size())) return false;
    colors = kThemes[static_cast<std::size_t>(theme)];
    return true;
}

std::vector<std::uint32_t> ContainerGradient(std::uint32_t light, std::uint32_t dark, int n, int extra)
{
    std::vector<std::uint32_t> rows;
    // A colour that does not translate draws no gradient, as one of a single row does not.
    const std::optional<std::uint32_t> lightRgb = paint::TranslateOle(light), darkRgb = paint::TranslateOle(dark);
    if (n < 2 || !lightRgb || !darkRgb) return rows;
    const paint::Rgb l = paint::SplitRgb(*lightRgb), d = paint::SplitRgb(*darkRgb);
    const float steps = static_cast<float>(n - 1);
    const float sr = static_cast<float>(l.r - d.r) / steps, sg = static_cast<float>(l.g - d.g) / steps,
                sb = static_cast<float>(l.b - d.b) / steps;
    float r = static_cast<float>(l.r), g = static_cast<float>(l.g), b = static_cast<float>(l.b);
    for (int i = 0; i < n + std::max(extra, 0); ++i) {
        rows.push_back(paint::MakeRgb({std::clamp(paint::RoundHalfEven(r), 0, 255),
                                       std::clamp(paint::RoundHalfEven(g), 0, 255),
                                       std::clamp(paint::RoundHalfEven(b), 0, 255)}));
        r -= sr;
        g -= sg;
        b -= sb;
    }
    return rows;
}

QRect ContainerCaptionRect(const ContainerFace& in)
{
    if (in.style != 0) return {};
    const QFontMetrics fm(CaptionFont(in.font));
    const int top = paint::RoundHalfEven((kContainerHeaderHeight - fm.height()) / 2.0);
    return QRect(1 + 10, 1 + top, fm.horizontalAdvance(in.caption), fm.height());
}

QImage PaintContainer(const ContainerFace& in)
{
    QImage img = NewFaceImage(std::max(in.w, 0), std::max(in.h, 0));
    if (img.isNull()) return img;
    paint::Raster r = RasterOver(img);
    const int w = in.w, h = in.h;
    r.Fill(kButtonFace);
    const bool headed = in.style == 0;
    // The body: below the header, or the whole panel. Its last row lies one step past the dark
    // colour, under the border.
    const int top = headed ? kContainerBodyTop : 0;
    const std::vector<std::uint32_t> body = headed ? ContainerGradient(in.colors.backLight, in.colors.backDark, h - 25, 1)
                                                   : ContainerGradient(in.colors.backLight, in.colors.backDark, h);
    for (std::size_t i = 0; i < body.size(); ++i) r.Line(0, top + static_cast<int>(i), w, top + static_cast<int>(i), body[i]);
    if (headed) {
        const std::vector<std::uint32_t> header =
            ContainerGradient(in.colors.headerLight, in.colors.headerDark, kContainerHeaderHeight);
        for (std::size_t i = 0; i < header.size(); ++i)
            r.Line(1, 1 + static_cast<int>(i), w - 1, 1 + static_cast<int>(i), header[i]);
    }
    r.Outline(0, 0, w - 1, h - 1, in.colors.border);
    if (headed && !in.caption.isEmpty()) {
        QPainter p(&img);
        p.setClipRect(QRect(1, 1, w - 2, std::min(kContainerHeaderHeight, h - 2)));
        p.setFont(CaptionFont(in.font));
        p.setPen(OleColor(in.colors.text));
        const QRect cap = ContainerCaptionRect(in);
        p.drawText(QPoint(cap.left(), cap.top() + QFontMetrics(p.font()).ascent()), in.caption);
    }
    return img;
}

} // namespace qz::controls
