#pragma once
// What the capture programs' windows share: places given in twips, the white face, and the log
// pane that shows the newest line on top.
#include <QRect>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qz::shell {

// A place in twips as a rectangle in pixels (15 twips make a pixel at 96 dpi).
inline QRect Twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// The capture windows' face: fixed size (in twips), white, "ＭＳ ゴシック" 9 point.
void CaptureWindowFace(QWidget& window, int widthTwips, int heightTwips);
// A push button on `parent` at a place in twips.
QPushButton* TwipsButton(QWidget* parent, const QString& text, QRect place);

// Puts `line` in front of the pane's text.
void AddNewestFirst(QPlainTextEdit& pane, const QString& line);
// The pane's text with every line followed by CR LF.
QString PaneTextCrLf(const QPlainTextEdit& pane);

} // namespace qz::shell
