#pragma once
// The texts the tab control reports while the window holding it is moved or resized. Each change of
// the window's geometry is one step of the move or size: a new size makes it a sizing step, a new
// place alone a moving step, and a change already reported (the second event of one step) nothing.
// When the move or size ends, the last step's kind decides the closing text.
#include <QRect>
#include <QString>

namespace qz::tab {

class MoveStatus {
public:
    // The window's geometry before anything is reported.
    void Start(const QRect& geometry) { last_ = geometry; }
    // The text of a step to `geometry` ("Form is moving..." or "Form is sizing..."), empty when the
    // geometry is the one last seen.
    QString Step(const QRect& geometry);
    // "Finished Moving." after a moving step, else "Finished Sizing.".
    QString Finished() const;

private:
    QRect last_;
    bool wasMoving_ = false;
};

} // namespace qz::tab
