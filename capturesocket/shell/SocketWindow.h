#pragma once
// The socket capture program's window: date and version, the log pane (newest line on top), the four
// address boxes, the three end-point kinds and the start, stop, end and clear buttons. Shown only
// when the display flag is "1"; the program works the same without it.
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qz::shell {
class LogPane;
}

namespace qz::socketcap {

class SocketCapture;

class SocketWindow : public QWidget {
public:
    explicit SocketWindow(SocketCapture& app, QWidget* parent = nullptr);

    // Puts a line on top of the pane.
    void AddPaneLine(const QString& line);
    // After Load: caption and the boxes from the settings, "Server(TCP)" chosen.
    void FillFromSettings();

    shell::LogPane* Pane() const { return pane_; }
    QLineEdit* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
    QRadioButton* Kind(int i) const { return kinds_[static_cast<std::size_t>(i)]; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* EndButton() const { return end_; }
    QPushButton* ClearButton() const { return clear_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateEnabled();

    SocketCapture& app_;
    QLabel* date_ = nullptr;
    shell::LogPane* pane_ = nullptr;
    std::array<QLineEdit*, 4> boxes_{};
    std::array<QRadioButton*, 3> kinds_{};
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* end_ = nullptr;
    QPushButton* clear_ = nullptr;
};

} // namespace qz::socketcap
