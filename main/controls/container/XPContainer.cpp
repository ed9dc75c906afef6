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
    return PaintContainer(SizedWithFont(in_));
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
