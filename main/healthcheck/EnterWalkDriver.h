#pragma once
// Runs a form's Enter walk (EnterWalk.h) on its widgets, found by object name under the form:
//
//   walk_ = new EnterWalkDriver(*this, k9080Walk, tabWidget);
//   walk_->onOtherKey = [this] { markChanged(); };
//
// Enter in a box of the table makes the step's tab page current (or the page holding the target),
// selects the target's whole text when it is a text box and gives it the focus. A disabled or
// missing target leaves the focus where it is. Enter is taken by the walk, so it never presses a
// dialog's default button. Any other key pressed in a walked box is reported through onOtherKey;
// a text box the operator changed without a key (a paste or a drop with the mouse, an undo from
// its menu) is reported through onEdit.
#include "main/healthcheck/EnterWalk.h"

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace qz { class ucXTab; }

namespace qz::healthcheck {

class EnterWalkDriver : public QObject {
public:
    EnterWalkDriver(QWidget& form, WalkTable steps, qz::ucXTab* tabs = nullptr);

    std::function<void()> onOtherKey;
    std::function<void()> onEdit;

    // What Enter in `box` does (also for tests and for forms that move on from code).
    void enter(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bound {
        QWidget* box;
        const WalkStep* step;
    };
    QWidget& form_;
    qz::ucXTab* tabs_;
    std::vector<Bound> bound_;
};

// Makes every tab page that holds `w` the current page of its tab widget.
void ShowPageOf(QWidget* w);

} // namespace qz::healthcheck
