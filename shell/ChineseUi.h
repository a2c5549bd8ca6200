#pragma once
// Qt's own texts (standard buttons, calendar names, dialogs) in Chinese, as the program's are.
class QCoreApplication;

// Sets the Chinese default locale and installs Qt's Chinese translation when it is installed
// (Debian: qt6-translations-l10n). False when the translation was not found.
bool UseChineseUi(QCoreApplication& app);
