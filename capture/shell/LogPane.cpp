#include "capture/shell/LogPane.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace qz::shell {

void CaptureWindowFace(QWidget& window, int widthTwips, int heightTwips)
{
    window.setFixedSize(Twips(0, 0, widthTwips, heightTwips).size());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
}

QPushButton* TwipsButton(QWidget* parent, const QString& text, QRect place)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(place);
    return b;
}

void AddNewestFirst(QPlainTextEdit& pane, const QString& line)
{
    QTextCursor c(pane.document());
    c.movePosition(QTextCursor::Start);
    c.insertText(pane.document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

QString PaneTextCrLf(const QPlainTextEdit& pane)
{
    QString text = pane.toPlainText();
    if (!text.isEmpty()) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).append(QStringLiteral("\r\n"));
    return text;
}

} // namespace qz::shell
