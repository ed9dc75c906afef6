#pragma once
// The network capture program's window: connect, release, end and log-clear buttons, the date label
// and the log pane, newest line on top. Its caption follows the settings each time they are read.
#include <QWidget>

class QCloseEvent;
class QPushButton;

namespace qz::shell {
class LogPane;
}

namespace qz::capture3 {

class Ostrel3;

class Ostrel3Window : public QWidget {
public:
    explicit Ostrel3Window(Ostrel3& app, QWidget* parent = nullptr);
    ~Ostrel3Window() override;
    void AddPaneLine(const QString& line);
    QString PaneText() const;
    QPushButton* OpenButton() const { return open_; }
    QPushButton* ReleaseButton() const { return release_; }

protected:
    // The close box ends the program as the end button does: a hidden program would go on listening.
    void closeEvent(QCloseEvent* event) override;

private:
    Ostrel3& app_;
    QPushButton* open_;
    QPushButton* release_;
    shell::LogPane* pane_;
};

} // namespace qz::capture3
