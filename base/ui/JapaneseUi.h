#pragma once
// Every program speaks Japanese whatever LANG says: the default locale (dates, the day and month
// names of the date pickers) and Qt's own texts (standard buttons and dialogs, from Debian's
// qt6-translations-l10n). Each program's main calls this once, right after its application object.
class QCoreApplication;

namespace qz {

// Sets the Japanese locale as the default and installs Qt's Japanese translation (qtbase_ja) on
// `app`. Returns false, after a warning on the error output, when the translation is not
// installed: the program then runs with Qt's English texts.
bool UseJapanese(QCoreApplication& app);

} // namespace qz
