#pragma once
// The main program's about box: title, version, maker and web address, two lines of information
// and an OK button. Placed where the window-position settings say, or centred on the screen.
#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;

namespace qz {

class QmButtonXPBlue;
class Settings;

inline constexpr const char* kAboutVersion = "20200416";
inline constexpr const char* kAboutMaker = "QZ_Varnet 開発チーム";
inline constexpr const char* kAboutWebPage = "https://qz-varnet.example.org/";

class FormDlgAbout : public QDialog {
    Q_OBJECT
public:
    // Opens the web page; QDesktopServices by default (never a shell). Returns false on failure.
    using UrlOpener = std::function<bool(const QUrl&)>;

    FormDlgAbout(const Settings& settings, QWidget* parent = nullptr, UrlOpener opener = {});

    QLabel* labelTitle = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* labelCompany = nullptr;
    QLabel* labelWebPage = nullptr;
    QLabel* labelInfo1 = nullptr;
    QLabel* labelInfo2 = nullptr;
    QmButtonXPBlue* buttonOk = nullptr;

    // Where the settings put the dialog (pixels), given the screen's available size.
    static QPoint PlaceFor(const Settings& settings, const QSize& dialog, const QRect& screen);

    // The web address label's click.
    void OpenWebPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UrlOpener opener_;
};

} // namespace qz
