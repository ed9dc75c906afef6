/*
 * Builds a fixed-size version dialog from a set of texts and opens its web page on a click. The
 * constructor places every child widget by hand, with no layout, and parents it to the dialog,
 * which deletes it. The web address is a plain label, so its clicks arrive through the event
 * filter, which recognises it by the pointer the constructor keeps.
 */
#include "capture/shell/AboutBox.h"

#include "capture/shell/LogPane.h"
#include "capture/shell/silverbutton/SilverButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QUrl>

namespace qz::shell {
// The parameter is moved from here, so the body reads only the texts_ member.
AboutBox::AboutBox(QWidget* parent, AboutTexts texts) : QDialog(parent), texts_(std::move(texts))
{
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips(0, 0, 6150, 4335).size());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Takes one override cursor off the application's stack; with none set it does nothing.
    QApplication::restoreOverrideCursor();

    auto label = [this](const QString& text, QRect r, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, this);
        // The height is always 180 / 15 = 12 pixels; the height in r is not used.
        l->setGeometry(r.x(), r.y(), r.width(), 180 / 15);
        l->setAlignment(align);
        // The caption doubles as the object name unless the caller sets another, so rewording such
        // a label also renames it.
        l->setObjectName(text);
        return l;
    };
    auto* icon = new QLabel(this);
    icon->setGeometry(Twips(525, 375, 525, 525));
    // Needs the geometry set above, because the pixmap is requested at the label's size.
    icon->setPixmap(windowIcon().pixmap(icon->size()));
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    label(QStringLiteral("Title :"), Twips(1125, 375, 1050, 180), right);
    label(texts_.title, Twips(2250, 375, 3150, 180))->setObjectName(QStringLiteral("labelTitle"));
    label(QStringLiteral("Version :"), Twips(1125, 975, 1050, 180), right);
    label(texts_.version, Twips(2250, 975, 3150, 180))->setObjectName(QStringLiteral("labelVersion"));
    label(QStringLiteral("開発元 :"), Twips(375, 1575, 1800, 180), right);
    label(texts_.company, Twips(2250, 1575, 3150, 180));
    label(QStringLiteral("ウェブサイト :"), Twips(375, 1875, 1800, 180), right);
    QLabel* web = label(texts_.webPage, Twips(2250, 1875, 3150, 180));
    web->setObjectName(QStringLiteral("labelWebPage"));
    QFont webFont(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    webFont.setUnderline(true);
    web->setFont(webFont);
    web->setStyleSheet(QStringLiteral("color: #0000FF"));
    web->setCursor(Qt::PointingHandCursor);
    web->setTextInteractionFlags(Qt::NoTextInteraction);
    web->installEventFilter(this);
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    label(texts_.copyright, Twips(315, 2400, 5580, 180), centre);
    label(QStringLiteral("バージョンUP等の情報はWebサイトで公開しております。"), Twips(315, 2880, 5580, 180), centre);
    label(QStringLiteral("詳細についてはウェブサイトでご確認ください。"), Twips(320, 3150, 5580, 180), centre);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The width is right edge minus left edge: 6045 - 165 = 5880.
    line->setGeometry(Twips(165, 3600, 6045 - 165, 30));

    auto* ok = new SilverButton(this);
    ok->setObjectName(QStringLiteral("buttonOk"));
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetBackColor(15133676);
    ok->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    ok->setGeometry(Twips(4500, 3840, 1335, 375));
    connect(ok, &SilverButton::Click, this, &QDialog::accept);
    // Until this is set, the filter matches no widget and passes every event on.
    web_ = web;
}

bool AboutBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == web_ && e->type() == QEvent::MouseButtonRelease) {
        // The address is opened by the desktop, never through a command line; a failure is ignored.
        setCursor(Qt::WaitCursor);
        QDesktopServices::openUrl(QUrl(texts_.webPage));
        unsetCursor();
        // Marks the release as handled, so the label never receives it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace qz::shell
