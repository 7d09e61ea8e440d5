/*
 * Serializes the window's commands and closes modal dialogs while a session end or the program's
 * end is pending. Submit either runs a command through RunAll or queues it while m_running is set.
 * RunAll keeps asking Next for more work, and Next prefers a pending session end over the queue.
 * While m_closingDialogs is set, the gate filters events on qApp and rejects each modal dialog as
 * it is shown.
 */
#include "app/CommandGate.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <utility>

namespace app {
namespace {

// Queued, so that a dialog about to enter its own loop leaves it at once instead of never.
void RejectLater(QDialog& dialog) {
    QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
}

} // namespace

CCommandGate::CCommandGate(QObject* parent) : QObject(parent) {}

// Removes the application-wide filter so that qApp never calls into a destroyed gate.
CCommandGate::~CCommandGate() {
    StopClosingDialogs();
}

void CCommandGate::Submit(Command command) {
    if (m_closed) {
        return;
    }
    // This also covers a command submitted from inside a running one, for example from a dialog's
    // event loop.
    if (m_running) {
        m_queue.push_back(std::move(command));
        return;
    }
    RunAll(std::move(command));
}

void CCommandGate::SubmitSessionEnd(Command end) {
    if (m_closed) {
        return;
    }
    // The wrapper stops the dialog closing after the end has run, unless Close was called or a
    // newer end is already waiting.
    m_sessionEnd = [this, end = std::move(end)] {
        end();
        if (!m_closed && !m_sessionEnd) {
            StopClosingDialogs();
        }
    };
    StartClosingDialogs();
    if (!m_running) {
        // exchange empties m_sessionEnd, so Next does not run the same end a second time.
        RunAll(*std::exchange(m_sessionEnd, std::nullopt));
    }
}

void CCommandGate::Close() {
    m_closed = true;
    m_queue.clear();
    StartClosingDialogs();
}

void CCommandGate::RunAll(Command first) {
    m_running = true;
    emit busyChanged(true);
    // busyChanged(false) is emitted only once, after Next finds no more work.
    for (std::optional<Command> command = std::move(first); command; command = Next()) {
        (*command)();
    }
    m_running = false;
    emit busyChanged(false);
}

std::optional<CCommandGate::Command> CCommandGate::Next() {
    // A pending session end runs before any queued command.
    if (m_sessionEnd) {
        return std::exchange(m_sessionEnd, std::nullopt);
    }
    if (m_closed || m_queue.empty()) {
        m_queue.clear();
        return std::nullopt;
    }
    Command next = std::move(m_queue.front());
    m_queue.pop_front();
    return next;
}

void CCommandGate::StartClosingDialogs() {
    // The flag keeps the filter from being installed twice; with no qApp, only the dialogs open
    // now are closed.
    if (!m_closingDialogs && qApp != nullptr) {
        qApp->installEventFilter(this);
        m_closingDialogs = true;
    }
    CloseOpenDialogs();
}

void CCommandGate::StopClosingDialogs() {
    if (m_closingDialogs && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    m_closingDialogs = false;
}

void CCommandGate::CloseOpenDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // Only visible modal dialogs are rejected, and an open popup such as a menu is closed
        // directly.
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) {
            RejectLater(*dialog);
        }
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

bool CCommandGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isModal()) {
            RejectLater(*dialog);
        }
    }
    // The Show event is not consumed: the dialog appears and is rejected on the next turn of the
    // loop.
    return QObject::eventFilter(watched, event);
}

} // namespace app
