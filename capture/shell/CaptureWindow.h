#pragma once
// The capture window: four buttons, the test button, the date label and the log pane, newest line
// on top. Everything it does goes through the controller.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qz::shell {

class LogPane;

class CaptureController;

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    explicit CaptureWindow(CaptureController& controller, QWidget* parent = nullptr);

    // The pane's text: the newest line first, each line followed by CR LF.
    QString PaneText() const;
    void AddPaneLine(const QString& line);
    void ClearPane();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CaptureController& controller_;
    QPushButton* open_;
    QPushButton* stop_;
    QPushButton* end_;
    QPushButton* clear_;
    QPushButton* test_;
    QLabel* date_;
    LogPane* pane_;
};

} // namespace qz::shell
