#pragma once
// Captioned label frames that hold a layout: the settings windows whose groups are laid out rather
// than placed in twips use these, so the layout's children start below the painted caption.
#include "main/controls/labelframe/WpXPLab.h"

#include <string>

namespace qz::settings {

// A label frame in the settings windows' look (SettingsForm::labelFrame) whose contents margins keep
// a layout clear of its caption and rounded rim; an empty caption makes an untitled frame.
controls::WpXPLab* LaidOutFrame(QWidget* parent, const std::string& caption);

} // namespace qz::settings
