#pragma once

#include "platform/system/FileLock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace app {

// Keeps one copy of the program running per user: the copy that takes the lock beside the
// socket owns the name and listens on the socket; a later copy asks it to show itself and
// ends. The lock makes taking the name atomic, and a socket is replaced only by the lock's
// holder, so a live copy's socket is never removed.
class CSingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit CSingleInstance(QString name, QObject* parent = nullptr);

    // The socket of this user: in the user's runtime folder, else named after the user id.
    static QString DefaultName();

    // True when a running copy answered and has been asked to show itself. False when no
    // copy answers (none runs, it is stopped or busy, or a stale socket is left).
    [[nodiscard]] bool HandOver() const;

    // Takes the name and listens for later copies, replacing a socket that a copy which died
    // left. False when a live copy holds the name (this copy should hand over and end), or
    // when the socket cannot be made.
    bool Listen();

    // Whether this copy holds the name.
    [[nodiscard]] bool HoldsName() const { return m_holdsName; }

signals:
    // Another copy was started; it waits for this to be handled.
    void otherCopyStarted();

private:
    void OnNewConnection();

    [[nodiscard]] QString LockPath() const;

    QString m_name;
    platform::CFileLock m_lock;
    bool m_holdsName = false;
    QLocalServer m_server;
};

} // namespace app
