#include "main/controls/container/XPContainer.h"

namespace qz::controls {

XPContainer::XPContainer(QWidget* parent) : FaceWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetStyle(0);
}

void XPContainer::SetTheme(int theme)
{
    theme_ = theme;
    ContainerColors colors;
    if (ContainerTheme(theme, colors)) SetColors(colors);
}

void XPContainer::SetColors(const ContainerColors& colors) { Store(in_.colors, colors); }

void XPContainer::SetCaption(const QString& caption) { Store(in_.caption, caption); }

void XPContainer::SetStyle(int style)
{
    in_.style = style;
    if (style == 0) setContentsMargins(1, kContainerBodyTop, 1, 1);
    else setContentsMargins(1, 1, 1, 1);
    Redraw();
}

QImage XPContainer::Render()
{
    // The caption has a font of its own: ＭＳ Ｐゴシック 9 points (drawn bold), or the Gothic faces
    // this system has in its place, whatever font the panel or its window is given.
    static const QFont caption = [] {
        QFont f;
        f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                       QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
        f.setPointSize(9);
        return f;
    }();
    Sized(in_).font = caption;
    return PaintContainer(in_);
}

XPContainer* GreyPanel(const QString& caption, QWidget* parent)
{
    auto* panel = new XPContainer(parent);
    panel->SetTheme(10);
    panel->SetColors(kGreyPanelColors);
    panel->SetCaption(caption);
    return panel;
}

} // namespace qz::controls
