#include "app/VORNClientApp.h"

#include "app/QtDialogs.h"
#include "app/QtTranslations.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/Updater.h"
#include "app/VORNClientDlg.h"
#include "platform/system/Process.h"
#include "platform/system/WorkingDirectory.h"
#include "resources/StringTable.h"
#include "ui/QtMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <string>

namespace app {

CVORNClientApp::CVORNClientApp(QString instanceName, QString workdir)
    : m_instanceName(instanceName.isEmpty() ? CSingleInstance::DefaultName()
                                            : std::move(instanceName)),
      m_workdir(std::move(workdir)) {}

int CVORNClientApp::Run() {
    CSingleInstance instance(m_instanceName);
    // The first copy to take the name runs; any later one hands over and ends, even when
    // the first is too busy to answer.
    if (!instance.Listen() && !instance.HoldsName()) {
        if (!instance.HandOver()) {
            qWarning("vornclient: another copy runs but did not answer");
        }
        return 0;
    }
    // Without an updater the program runs as well.
    StartUpdater({QStringLiteral("/Tray")});
    platform::IgnoreBrokenPipe();
    resources::LoadResString(resources::IDS_MAIN_TITLE);
    QApplication::setQuitOnLastWindowClosed(false);
    if (!InstallQtTranslations()) {
        qWarning("vornclient: Qt's Chinese texts are not installed; standard buttons stay English");
    }

    ui::CQtMessageBox messageBox;
    WindowOptions options;
    std::string error;
    if (!platform::CWorkingDirectory().Choose(QFile::encodeName(m_workdir).toStdString(),
                                              options.folder, error)) {
        QMessageBox::critical(nullptr, QStringLiteral("vornclient"), QString::fromStdString(error));
        return 1;
    }
    CQtDialogs dialogs(nullptr, messageBox);
    CVORNClientDlg window(options, messageBox, dialogs);
    dialogs.SetParent(&window);
    CSessionEnd sessionEnd;
    QObject::connect(&instance, &CSingleInstance::otherCopyStarted, &window,
                     &CVORNClientDlg::OnOtherCopy);
    window.AttachSessionEnd(sessionEnd);
    // exit, not quit: quit asks the windows to close, and the window's close only hides it.
    QObject::connect(
        &window, &CVORNClientDlg::quitRequested, qApp, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    sessionEnd.Start();
    window.Start();
    return QApplication::exec();
}

} // namespace app
