#pragma once
// A text box limit that holds for typing only.
class QLineEdit;
class QString;

namespace qz {

// The operator can type or paste at most `maxLength` characters into `box`; text the program sets
// is shown and kept whole, however long (QLineEdit::setMaxLength would cut it, and an unchanged
// save would then write the cut text back). Shortening a longer loaded text is always allowed,
// lengthening it is not.
void LimitTyping(QLineEdit* box, int maxLength);

// Shows `text` in `box` whole, for a box limited by its own maximum length: a longer text raises
// the maximum to its own length instead of being cut (and written back cut).
void ShowWhole(QLineEdit& box, const QString& text);

} // namespace qz
