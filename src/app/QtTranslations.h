#pragma once

namespace app {

// Loads Qt's own Chinese texts (the standard buttons of message boxes and dialogs), since
// the window speaks Chinese whatever the locale. False when they are not installed; the
// buttons then keep Qt's English.
bool InstallQtTranslations();

} // namespace app
