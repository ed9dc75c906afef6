#include "main/settings/SettingsFrames.h"

#include "main/settings/SettingsForm.h"

#include <QFontMetrics>

namespace qz::settings {

controls::WpXPLab* LaidOutFrame(QWidget* parent, const std::string& caption)
{
    controls::WpXPLab* frame = SettingsForm::labelFrame(parent, caption, QRect());
    // The caption box starts 6 pixels below the rim; the rim itself is a few pixels round.
    const QRect box = controls::LabelFrameCaptionRect(100, 100);
    const int top = caption.empty() ? box.top() : box.top() + QFontMetrics(frame->CaptionFont()).height() + 2;
    frame->setContentsMargins(box.left(), top, box.left(), box.left() - 2);
    return frame;
}

} // namespace qz::settings
