// Prints the wall-clock time (CLOCK_REALTIME, nanoseconds) at which vornclient's main window,
// made and started as the program starts it in the current directory, first paints, then
// ends. bench_plain_window is what it is measured against.
#include "app/MessageBoxDialogs.h"
#include "app/VORNClientDlg.h"
#include "bench/FirstPaintWatch.h"
#include "tests/support/fakes/ScriptedMessageBox.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    CFirstPaintWatch watch;
    platform::CScriptedMessageBox messageBox;
    app::CMessageBoxDialogs dialogs(messageBox);
    app::WindowOptions options;
    options.arpGuard = false;
    options.announcements = false;
    auto window = std::make_unique<app::CVORNClientDlg>(options, messageBox, dialogs);
    window->installEventFilter(&watch);
    window->Start();
    return QApplication::exec();
}
