/*
 * Helpers that drive a modal dialog from inside its own event loop and inspect a window's child
 * widgets by object name, shown text, accessible name and geometry. ExecThen queues an action on a
 * zero-delay timer so that it runs once exec() has started its loop. The other functions only read
 * the results of findChildren and change nothing.
 */
#include "tests/ui/DialogDriver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace uitest {

int ExecThen(QDialog& dialog, const std::function<void()>& action) {
    // A zero-delay single shot fires only after exec() has entered its event loop, so the dialog
    // is already showing when the action runs; an action called before exec() would leave exec()
    // to block.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}

QWidget* Control(const QWidget& window, int id) {
    // Looks up the object name "id<number>", so id 1038 finds "id1038"; findChild searches
    // recursively, so controls inside group boxes are found too.
    return window.findChild<QWidget*>(QStringLiteral("id%1").arg(id));
}

QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            texts.append(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            texts.append(button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(child)) {
            texts.append(group->title());
        }
    }
    // Drops empty strings, so a label or button created without text adds no entry.
    texts.removeAll(QString());
    return texts;
}

QStringList UnnamedControls(const QWidget& window) {
    QStringList unnamed;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Edit boxes count here although ShownTexts skips them: they show no caption of their own
        // but still need a name.
        const bool control = qobject_cast<QLabel*>(child) != nullptr ||
                             qobject_cast<QAbstractButton*>(child) != nullptr ||
                             qobject_cast<QLineEdit*>(child) != nullptr ||
                             qobject_cast<QGroupBox*>(child) != nullptr;
        // isVisibleTo checks visibility relative to window, so it works before the dialog is ever
        // shown.
        if (!control || !child->isVisibleTo(&window)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
        // A missing interface and a name made only of blanks both count as unnamed.
        if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed.append(QStringLiteral("%1 %2").arg(
                QLatin1String(child->metaObject()->className()), child->objectName()));
        }
    }
    return unnamed;
}

QStringList ControlsOnGroupFrames(const QWidget& window) {
    constexpr int kSideGap = 2;   // pixels between a control and the frame's sides
    constexpr int kBottomGap = 3; // and its lower edge
    QStringList touching;
    const QList<QGroupBox*> groups = window.findChildren<QGroupBox*>();
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QGroupBox*>(child) != nullptr) {
            continue;
        }
        const QRect control = child->geometry();
        for (const QGroupBox* group : groups) {
            const QRect frame = group->geometry();
            // Frame 10,10 100x50 shrinks to x 12..107 and y 10..56, so a control centred inside it
            // that reaches x 108 or y 57 is reported; the top edge is not shrunk.
            if (frame.contains(control.center()) &&
                !frame.adjusted(kSideGap, 0, -kSideGap, -kBottomGap).contains(control)) {
                touching.append(
                    QStringLiteral("%1 on %2").arg(child->objectName(), group->title()));
            }
        }
    }
    return touching;
}

} // namespace uitest
