// Prints the wall-clock time (CLOCK_REALTIME, nanoseconds) at which vornclient's main window,
// made and started as the program starts it in the current directory, first paints, then
// ends. bench_plain_window is what it is measured against.
#include "app/MessageBoxDialogs.h"
#include "app/VORNClientDlg.h"
#include "tests/support/fakes/ScriptedMessageBox.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

class CPaintWatch final : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    CPaintWatch watch;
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
