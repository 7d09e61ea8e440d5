/*
 * Finds the vornupdate executable, first in the program's own directory and then on the search
 * path, and starts it detached with the given arguments.
 */
#include "app/Updater.h"

#include "platform/system/Process.h"

#include <QProcess>
#include <QStandardPaths>

namespace app {

QString FindUpdater() {
    const QString name = QStringLiteral("vornupdate");
    const std::filesystem::path programDirectory = platform::ProgramDirectory();
    if (!programDirectory.empty()) {
        QString beside = QStandardPaths::findExecutable(
            name, {QString::fromStdString(programDirectory.string())});
        if (!beside.isEmpty()) {
            return beside;
        }
    }
    return QStandardPaths::findExecutable(name);
}

bool StartUpdater(const QStringList& arguments) {
    const QString updater = FindUpdater();
    // False when no executable is found or it cannot be started.
    return !updater.isEmpty() && QProcess::startDetached(updater, arguments);
}

} // namespace app
