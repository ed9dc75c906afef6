/*
 * Compares each window rectangle with the one before it and remembers the kind of the last change
 * for the closing text.
 */
#include "main/controls/tab/MoveStatus.h"

namespace qz::tab {

QString MoveStatus::Step(const QRect& geometry)
{
    const QRect last = last_;
    last_ = geometry;
    // Size is tested first, since dragging the left or top edge moves the origin too.
    if (geometry.size() != last.size()) {
        wasMoving_ = false;
        return QStringLiteral("Form is sizing...");
    }
    if (geometry.topLeft() != last.topLeft()) {
        wasMoving_ = true;
        return QStringLiteral("Form is moving...");
    }
    return {};
}

QString MoveStatus::Finished() const
{
    return QStringLiteral("Finished ") + (wasMoving_ ? QStringLiteral("Moving.") : QStringLiteral("Sizing."));
}

} // namespace qz::tab
