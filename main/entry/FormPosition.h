#pragma once
// The rack-position window: the patient ID typed for each of ten rack positions goes into the
// main window's rack table when its box is left, and the result import of a rack-mode slot takes
// it from there (emptying the position, which the window then shows).
#include "main/detail/WindowPlace.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace qz::db { struct RackTable; }

namespace qz::entry {

class FormPosition : public QDialog {
    Q_OBJECT
public:
    // `nameOf`: the patient's name for a trimmed ID ("" when none). `place`: where the site opens
    // its windows (centred unless it fixes a position).
    FormPosition(qz::db::RackTable& table, std::function<std::string(const std::string&)> nameOf,
                 QWidget* parent = nullptr, qz::detail::WindowPlace place = {});
    ~FormPosition() override;

    // Empties every entry of the table and every box (the main window opens the window for a slot).
    void emptyAll();
    // Position n (1..10) was left: its name is looked up and the table takes the box's text.
    void positionLeft(int n);

    std::array<QLineEdit*, 11> TxtNo{}, TxtKid{};   // index = position, 0 unused
    std::array<QLabel*, 11> LblName{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qz::db::RackTable& table_;
    std::function<std::string(const std::string&)> nameOf_;
};

} // namespace qz::entry
