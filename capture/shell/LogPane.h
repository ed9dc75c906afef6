#pragma once
// What the capture programs' windows share: places given in twips, the white face, and the log
// pane that shows the newest line on top.
#include <QPlainTextEdit>
#include <QRect>
#include <QString>

#include <deque>

class QLabel;
class QPushButton;
class QWidget;

namespace qz::shell {

// A place in twips as a rectangle in pixels (15 twips make a pixel at 96 dpi).
inline QRect Twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// The capture windows' face: fixed size (in twips), white, "ＭＳ ゴシック" 9 point (or this system's
// fixed-pitch Gothic faces where it is not installed).
void CaptureWindowFace(QWidget& window, int widthTwips, int heightTwips);
// A push button on `parent` at a place in twips.
QPushButton* TwipsButton(QWidget* parent, const QString& text, QRect place);
// The date and version label on `parent` on one line, right-aligned and sized to its text: its
// right edge stays where the `designed` place (in pixels) ends, and it grows to the left.
QLabel* RightAlignedDateLabel(QWidget* parent, const QString& text, QRect designed);

// The log pane of the capture windows: the newest line on top, at most `maxLines` lines (the
// oldest go). A program that runs for weeks logs without end, so adding a line costs the same
// however many came before, and nothing at all is drawn or laid out while the window is hidden (the
// usual case): the lines are only kept, and shown when the window is.
class LogPane : public QPlainTextEdit {
public:
    static constexpr int kMaxLines = 1000;
    explicit LogPane(QWidget* parent = nullptr, int maxLines = kMaxLines);

    void AddLine(const QString& line);
    void ClearLines();
    // The kept lines, newest first, each followed by CR LF.
    QString TextCrLf() const;
    int LineCount() const { return static_cast<int>(lines_.size()); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int maxLines_;
    std::deque<QString> lines_;  // newest first
    bool shown_ = false;         // the document holds the lines (the pane has been visible)
};

} // namespace qz::shell
