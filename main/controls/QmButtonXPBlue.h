#pragma once
// The blue XP-style push button. For now a plain push button with the same interface (Caption,
// the Click event); its owner-drawn face comes with the other owner-drawn controls.
#include <QPushButton>

namespace qz {

class QmButtonXPBlue : public QPushButton {
    Q_OBJECT
public:
    explicit QmButtonXPBlue(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }

signals:
    // Raised when the button is clicked.
    void Click();
};

} // namespace qz
