#include "main/entry/EntryControls.h"

#include "main/controls/QmButtonXPSilver.h"
#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"

namespace qz::entry {

QmButtonXPSilver* SilverButton(QWidget* parent, const char* caption, QRect r)
{
    auto* b = new QmButtonXPSilver(parent);
    b->setCaption(QString::fromUtf8(caption));
    b->setGeometry(r);
    return b;
}

SComboBox* ChoiceList(QWidget* parent, QRect r, int style, std::uint32_t containerOle)
{
    auto* list = new SComboBox(parent);
    list->setStyle(style);
    list->setAppearanceCombo(12);
    list->setContainerColor(containerOle);
    list->setGeometry(r);
    return list;
}

controls::WpXPLab* LabelFrame(QWidget* parent, const char* caption, QRect r)
{
    auto* frame = new controls::WpXPLab(QString::fromUtf8(caption), parent);
    frame->setGeometry(r);
    return frame;
}

controls::XPContainer* PlainContainer(QWidget* parent)
{
    auto* panel = new controls::XPContainer(parent);
    panel->SetTheme(10);
    panel->SetColors(controls::kGreyPanelColors);
    panel->SetStyle(1);
    panel->SetCaption(QString());
    return panel;
}

} // namespace qz::entry
