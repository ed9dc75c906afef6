#include "main/foundation/FormDlgAbout.h"

#include "main/controls/QmButtonXPBlue.h"
#include "base/ui/WaitPointer.h"
#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace qz {
namespace {

// The layout is given in twips; the screen has 15 twips to the pixel.
int Px(double twips) { return static_cast<int>(twips / 15.0 + 0.5); }

QLabel* Label(QWidget* parent, const QString& text, double x, double y, double w = 0, double h = 255,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(align);
    if (w <= 0) l->adjustSize();
    l->setGeometry(Px(x), Px(y), w > 0 ? Px(w) : l->width(), Px(h));
    return l;
}

} // namespace

QPoint FormDlgAbout::PlaceFor(const Settings& settings, const QSize& dialog, const QRect& screen)
{
    std::string x = settings.Get("User", "DispX"), y = settings.Get("User", "DispY");
    // Stored positions are pixels; a position that is no number centres the dialog instead.
    if (settings.Get("User", "DispPos") == "1" && IsNumeric(x) && IsNumeric(y))
        return QPoint(static_cast<int>(Val(x)), static_cast<int>(Val(y)));
    return QPoint(screen.x() + (screen.width() - dialog.width()) / 2, screen.y() + (screen.height() - dialog.height()) / 2);
}

FormDlgAbout::FormDlgAbout(const Settings& settings, QWidget* parent, UrlOpener opener)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      opener_(std::move(opener))
{
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setWindowTitle(QStringLiteral("バージョン情報"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(Px(6150), Px(4335));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("pictureAppIcon"));
    icon->setGeometry(Px(525), Px(375), Px(525), Px(525));
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    icon->setPixmap(appIcon.pixmap(Px(525), Px(525)));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The left column ends at the same edge for every line; the upper two lines start right of the icon.
    Label(this, QStringLiteral("Title :"), 1125, 375, 1050, 255, right)->setObjectName(QStringLiteral("label1"));
    labelTitle = Label(this, QStringLiteral("QZ_Varnet"), 2250, 375);
    Label(this, QStringLiteral("Version :"), 1125, 975, 1050, 255, right);
    labelVersion = Label(this, QString::fromUtf8(kAboutVersion), 2250, 975);
    Label(this, QStringLiteral("開発元 :"), 375, 1575, 1800, 255, right);
    labelCompany = Label(this, QString::fromUtf8(kAboutMaker), 2250, 1575);
    Label(this, QStringLiteral("ウェブサイト :"), 375, 1875, 1800, 255, right);
    labelWebPage = Label(this, QString::fromUtf8(kAboutWebPage), 2250, 1875);
    QFont link = labelWebPage->font();
    link.setUnderline(true);
    labelWebPage->setFont(link);
    labelWebPage->setStyleSheet(QStringLiteral("color: blue;"));
    labelWebPage->setCursor(Qt::PointingHandCursor);
    labelWebPage->adjustSize();
    labelWebPage->installEventFilter(this);

    labelInfo1 = Label(this, QStringLiteral("バージョンUP等の情報はWebサイトで公開しております。"), 315, 2880, 5580, 255,
                       Qt::AlignCenter);
    labelInfo2 = Label(this, QStringLiteral("詳細についてはウェブサイトでご確認ください。"), 320, 3150, 5580, 255,
                       Qt::AlignCenter);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Px(165), Px(3600), Px(6045 - 165), 2);

    buttonOk = new QmButtonXPBlue(this);
    buttonOk->setCaption(QStringLiteral("OK"));
    buttonOk->setGeometry(Px(4500), Px(3840), Px(1455), Px(375));
    connect(buttonOk, &QmButtonXPBlue::Click, this, &QDialog::accept);

    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect(0, 0, 1024, 768);
    move(PlaceFor(settings, size(), screen));
}

void FormDlgAbout::OpenWebPage()
{
    WaitPointer wait;
    opener_(QUrl(QString::fromUtf8(kAboutWebPage)));  // a failure leaves the dialog as it is
}

bool FormDlgAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == labelWebPage && event->type() == QEvent::MouseButtonRelease) {
        OpenWebPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qz
