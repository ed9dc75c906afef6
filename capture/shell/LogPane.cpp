#include "capture/shell/LogPane.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace qz::shell {

void CaptureWindowFace(QWidget& window, int widthTwips, int heightTwips)
{
    window.setFixedSize(Twips(0, 0, widthTwips, heightTwips).size());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    // "ＭＳ ゴシック" where installed, else this system's fixed-pitch Gothic faces: the same face
    // whatever the locale, so that texts take the room they were placed for.
    QFont font(QStringLiteral("ＭＳ ゴシック"), 9);
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    window.setFont(font);
}

QPushButton* TwipsButton(QWidget* parent, const QString& text, QRect place)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(place);
    return b;
}

QLabel* RightAlignedDateLabel(QWidget* parent, const QString& text, QRect designed)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->adjustSize();
    // Sized to its text, it grows to the left of its right edge.
    label->move(designed.x() + designed.width() - label->width(), designed.y());
    return label;
}

LogPane::LogPane(QWidget* parent, int maxLines) : QPlainTextEdit(parent), maxLines_(std::max(1, maxLines))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);  // an undo stack would keep every line ever added
}

void LogPane::AddLine(const QString& line)
{
    lines_.push_front(line);
    if (static_cast<int>(lines_.size()) > maxLines_) lines_.pop_back();
    if (!shown_ || !isVisible()) {
        shown_ = false;  // the document is brought up to date when the pane is shown
        return;
    }
    QTextDocument* doc = document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    c.insertText(doc->isEmpty() ? line : line + QLatin1Char('\n'));
    while (doc->blockCount() > maxLines_) {
        // The oldest line is the last block: it goes with the line break before it.
        QTextCursor last(doc->lastBlock());
        last.movePosition(QTextCursor::EndOfBlock);
        last.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
        last.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        last.removeSelectedText();
    }
}

void LogPane::ClearLines()
{
    lines_.clear();
    clear();
}

QString LogPane::TextCrLf() const
{
    QString text;
    for (const QString& l : lines_) text += l + QStringLiteral("\r\n");
    return text;
}

void LogPane::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    if (shown_) return;
    QString text;
    for (const QString& l : lines_) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += l;
    }
    setPlainText(text);
    shown_ = true;
}

} // namespace qz::shell
