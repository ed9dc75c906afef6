#include "main/controls/QmButtonXPBlue.h"

namespace qz {

QmButtonXPBlue::QmButtonXPBlue(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &QmButtonXPBlue::Click);
}

} // namespace qz
