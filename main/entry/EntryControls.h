#pragma once
// The owner-drawn controls as the entry, label and rack windows place them (places in twips).
#include <QRect>

#include <cstdint>

class QWidget;

namespace qz {
class SComboBox;
}
namespace qz::controls {
class WpXPLab;
class XPContainer;
}

namespace qz::entry {

// A list box in the circle-button look: `style` 1 lets the user only pick from the list, 0 also
// type. `containerOle` is the face it sits on (its rounded corners show it).
SComboBox* ChoiceList(QWidget* parent, QRect r, int style = 1, std::uint32_t containerOle = 0x00FFFFFF);
// The rounded label frame that groups controls; its caption (may be empty) sits in its top-left
// corner, so the first row of children starts below it. Also the one-line box that shows a
// printer's name.
controls::WpXPLab* LabelFrame(QWidget* parent, const char* caption, QRect r);
// A grey container without a header strip: the face the manual-entry fields lie on.
controls::XPContainer* PlainContainer(QWidget* parent = nullptr);

} // namespace qz::entry
