#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

namespace app {
namespace {

constexpr int kWaitMs = 3000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";

} // namespace

CSingleInstance::CSingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
}

QString CSingleInstance::DefaultName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return runtime + QStringLiteral("/vornclient.socket");
    }
    return QStringLiteral("vornclient-%1").arg(getuid());
}

bool CSingleInstance::HandOver() const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs)) {
        return false;
    }
    socket.write(kShowRequest);
    // As the window message did, wait until the running copy has handled the request.
    return socket.waitForBytesWritten(kWaitMs) && socket.waitForReadyRead(kWaitMs) &&
           socket.readLine() == kShownAnswer;
}

// Beside the socket: the name's own path, or where Qt puts a socket with a bare name.
QString CSingleInstance::LockPath() const {
    const QString socket =
        m_name.startsWith(QLatin1Char('/')) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
    return socket + QStringLiteral(".lock");
}

bool CSingleInstance::Listen() {
    if (!m_holdsName) {
        m_holdsName = m_lock.Acquire(QFile::encodeName(LockPath()).toStdString(),
                                     std::chrono::milliseconds(0));
    }
    if (!m_holdsName) {
        return false;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name)) {
        return true;
    }
    // The lock was free, so whatever socket is left belongs to a copy that has ended.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == kShowRequest) {
                emit otherCopyStarted();
                socket->write(kShownAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace app
