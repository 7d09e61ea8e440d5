#include "app/SessionEnd.h"

#include "platform/system/TerminationSignal.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace app {

// By name, so that Qt both makes and frees the queued call: ThreadSanitizer cannot see Qt's
// own locking, and would take the handover for a race.
CSessionEnd::CSessionEnd(QObject* parent)
    : QObject(parent),
      m_inhibitor([this] { QMetaObject::invokeMethod(this, "OnShutdown", Qt::QueuedConnection); }) {
}

bool CSessionEnd::Start() {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { emit sessionEnding(Reason::Session); });
    }
    // Without a system bus or logind, SIGTERM and the session manager still end the session.
    m_inhibitor.Start();
    const int fd = platform::WatchTerminationSignal();
    if (fd < 0) {
        return false;
    }
    m_signalNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this, fd] {
        if (platform::DrainTerminationSignal(fd)) {
            emit sessionEnding(Reason::Terminated);
        }
    });
    return true;
}

void CSessionEnd::OnShutdown() {
    emit sessionEnding(Reason::Shutdown);
}

void CSessionEnd::ReleaseDelay() {
    m_inhibitor.Release();
}

} // namespace app
