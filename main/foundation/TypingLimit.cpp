#include "main/foundation/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace qz {
namespace {

// Checks each change of the box's text. A change the program makes (setText) leaves the box
// unmodified, since setting the text starts a fresh edit history; a change the operator makes is
// a modification, and it may not make the text longer than the limit or than it already was.
class TypingLimitValidator final : public QValidator {
public:
    TypingLimitValidator(QLineEdit* box, int maxLength) : QValidator(box), box_(box), max_(maxLength) {}

    State validate(QString& input, int&) const override
    {
        const qsizetype length = input.size();
        if (box_->isModified() && length > max_ && length > accepted_) return Invalid;
        accepted_ = length;
        return Acceptable;
    }

private:
    QLineEdit* box_;
    int max_;
    mutable qsizetype accepted_ = 0;
};

} // namespace

void ShowWhole(QLineEdit& box, const QString& text)
{
    if (text.size() > box.maxLength()) box.setMaxLength(static_cast<int>(text.size()));
    box.setText(text);
}

void LimitTyping(QLineEdit* box, int maxLength)
{
    if (!box || maxLength <= 0) return;
    box->setValidator(new TypingLimitValidator(box, maxLength));
}

} // namespace qz
