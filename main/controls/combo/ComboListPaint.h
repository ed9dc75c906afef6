#pragma once
// The drop-down list's picture: a pure function of the items, the open list's state, the colours
// and the size, so tests probe its pixels. Pictures are composed in memory.
#include "main/controls/combo/ComboDrop.h"

#include <QFont>
#include <QImage>

#include <cstdint>

namespace qz::controls {

struct ComboListLook {   // OLE colours, already RGB
    std::uint32_t listColor = 0x00FFFFFF;
    std::uint32_t selectListColor = 0x00C56A31;
    std::uint32_t selectListBorder = 0x006B2408;
    std::uint32_t highlightText = 0x00FFFFFF;
    std::uint32_t selectBorder = 0x00C56A31;   // behind the highlighted row's picture
    std::uint32_t listBorder = 0x00C56A31;     // the outline, as the face chose it
    int alignment = 0;                         // row texts: 0 left (after the picture room), 1 right, 2 centred
};

// `editText` is what the box shows (the selected row is highlighted on opening only when it
// equals the item's text).
QImage PaintComboList(const ComboList& list, const ComboDrop& drop, const ComboListLook& look, QSize size,
                      const QFont& font, const std::string& editText, bool scrollVisible);

// A picture as an image with its own transparency.
QImage PictureImage(const ItemPicture& pic);

// A picture flattened onto a background colour, greyed when `grey`, stretched to w x h.
QImage FlattenPicture(const ItemPicture& pic, std::uint32_t background, bool grey, int w, int h);

} // namespace qz::controls
