#pragma once
// Ostrel2's window: the button bar, the date label and the log pane (newest line on top), and
// below them the serial terminal panel. Everything it does goes through the controller.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qz::shell {
class LogPane;
}

namespace qz::capture2 {

class Ostrel2Controller;
class TerminalPanel;

class Ostrel2Window : public QWidget {
    Q_OBJECT
public:
    explicit Ostrel2Window(Ostrel2Controller& controller, QWidget* parent = nullptr);

    // The window at its shown size: the bar and the pane; the panel lies below.
    void ShowAtRunSize();
    // The pane's text: the newest line first, each line followed by CR LF.
    QString PaneText() const;
    void AddPaneLine(const QString& line);
    TerminalPanel& Panel() { return *panel_; }

    QPushButton* OpenButton() const { return open_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* EndButton() const { return end_; }
    QPushButton* ClearButton() const { return clear_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Ostrel2Controller& controller_;
    QPushButton* open_;
    QPushButton* stop_;
    QPushButton* end_;
    QPushButton* clear_;
    QLabel* date_;
    shell::LogPane* pane_;
    TerminalPanel* panel_;
};

} // namespace qz::capture2
