#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

namespace apptest {

// Calls then once, as soon as a modal dialog is open; for tests that act while a dialog waits.
inline void WhenDialogOpens(QObject& context, std::function<void()> then) {
    auto* timer = new QTimer(&context);
    QObject::connect(timer, &QTimer::timeout, &context, [timer, then = std::move(then)] {
        if (QApplication::activeModalWidget() != nullptr) {
            timer->stop();
            timer->deleteLater();
            then();
        }
    });
    timer->start(10);
}

} // namespace apptest
