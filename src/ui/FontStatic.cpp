/*
 * Makes a QLabel act as a command. It reacts to a left click or to Space by emitting clicked()
 * through Activate(). It joins the tab chain, registers the link accessibility factory, and draws
 * a focus frame over its text.
 */
#include "ui/FontStatic.h"

#include "ui/FocusFrame.h"
#include "ui/LinkAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

CFontStatic::CFontStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    // Reachable from the keyboard, so that the command does not need a mouse.
    setFocusPolicy(Qt::TabFocus);
    InstallLinkAccessibility();
}

void CFontStatic::Activate() {
    emit clicked();
}

void CFontStatic::mousePressEvent(QMouseEvent* event) {
    // Only a left press is accepted; any other button's press is left for the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CFontStatic::mouseReleaseEvent(QMouseEvent* event) {
    // A left release outside the label, after the pointer was dragged off it, is not a click and
    // goes on to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Activate();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CFontStatic::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CFontStatic::paintEvent(QPaintEvent* event) {
    // The frame is drawn after the label's own painting so that it lies on top of the text.
    QLabel::paintEvent(event);
    PaintFocusFrame(*this);
}

} // namespace ui
