#include "base/ui/JapaneseUi.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace qz {

bool UseJapanese(QCoreApplication& app)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        std::fprintf(stderr, "Qt's Japanese translation (qtbase_ja) is missing in %s: install qt6-translations-l10n\n",
                     folder.toLocal8Bit().constData());
        return false;
    }
    app.installTranslator(translator);
    return true;
}

} // namespace qz
