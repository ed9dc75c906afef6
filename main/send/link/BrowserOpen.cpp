// Kept apart so that only this unit needs Qt's desktop services.
#include <QDesktopServices>
#include <QUrl>

#include "main/send/link/LocalPages.h"

namespace qz::send {

bool BrowserOpen(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace qz::send
