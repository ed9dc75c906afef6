#include "main/foundation/OptionArrows.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace qz {
namespace {

class OptionArrows : public QObject {
public:
    OptionArrows(std::vector<QAbstractButton*> group, QObject* parent) : QObject(parent), group_(std::move(group)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Right: case Qt::Key_Down: step = 1; break;
        case Qt::Key_Left: case Qt::Key_Up: step = -1; break;
        default: return false;
        }
        const int n = static_cast<int>(group_.size());
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (group_[static_cast<size_t>(i)] == watched) at = i;
        if (at < 0) return false;
        for (int k = 1; k <= n; ++k) {
            QAbstractButton* next = group_[static_cast<size_t>(((at + step * k) % n + n) % n)];
            if (!next->isEnabled() || !next->isVisibleTo(next->window())) continue;
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // A click, so that the window hears of the choice as it does of one by the mouse.
            if (!next->isChecked()) next->click();
            return true;
        }
        return true;
    }

private:
    std::vector<QAbstractButton*> group_;
};

} // namespace

void SelectOptionsByArrows(const std::vector<QAbstractButton*>& group)
{
    if (group.empty()) return;
    auto* filter = new OptionArrows(group, group.front());
    for (QAbstractButton* b : group) b->installEventFilter(filter);
}

} // namespace qz
