// The record windows' layout header names a member "slots", so it comes before any Qt header.
#include "main/detail/RecordLayout.h"
#include "main/entry/EntryControls.h"

#include "main/controls/combo/SComboBox.h"
#include "main/controls/container/XPContainer.h"
#include "main/controls/labelframe/WpXPLab.h"

namespace qz::entry {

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
    controls::XPContainer* panel = controls::GreyPanel(QString(), parent);
    panel->SetStyle(1);
    return panel;
}

} // namespace qz::entry
