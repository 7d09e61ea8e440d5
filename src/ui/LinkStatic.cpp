#include "ui/LinkStatic.h"

#include "ui/FocusFrame.h"
#include "ui/LinkAccessible.h"
#include "ui/LinkColor.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

// Starts unhovered with the text colour already applied; the colour mode is fixed for the link's
// lifetime.
CLinkStatic::CLinkStatic(platform::CMessageBox& messages, QWidget* parent, Colouring colouring)
    : QLabel(parent), m_messages(messages), m_colouring(colouring) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ApplyColour();
    InstallLinkAccessibility();
}

bool CLinkStatic::SetCommand(const QString& command) {
    return m_command.Set(command);
}

QColor CLinkStatic::GetLinkColor() const {
    return m_bHover ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

void CLinkStatic::enterEvent(QEnterEvent* event) {
    SetHover(true);
    QLabel::enterEvent(event);
}

void CLinkStatic::leaveEvent(QEvent* event) {
    // Whatever font the owner gave it, a link the mouse has left is not underlined.
    QFont plain = font();
    plain.setUnderline(false);
    setFont(plain);
    SetHover(false);
    QLabel::leaveEvent(event);
}

void CLinkStatic::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press does not propagate to the parent.
    event->accept();
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    // Every release is accepted, whatever its button, so the owner never receives a link's
    // release.
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Activate();
    }
}

void CLinkStatic::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CLinkStatic::changeEvent(QEvent* event) {
    // The base class handles the change first; the colour is then recomputed against the new
    // window colour.
    QLabel::changeEvent(event);
    // A theme change brings another window colour, which the link colour depends on.
    if (event->type() == QEvent::PaletteChange) {
        ApplyColour();
    }
}

void CLinkStatic::SetHover(bool hover) {
    // Only a change repaints, not every move over the link.
    if (m_bHover == hover) {
        return;
    }
    m_bHover = hover;
    ApplyColour();
    update();
}

void CLinkStatic::ApplyColour() {
    QPalette colours = palette();
    // AlwaysLink ignores hovering; FollowHover switches between black and blue.
    const QColor text = m_colouring == Colouring::AlwaysLink ? LinkColor(colours) : GetLinkColor();
    // setPalette sends a PaletteChange, which reaches changeEvent and calls ApplyColour again.
    // This comparison stops that loop at the second call.
    if (colours.color(QPalette::WindowText) != text) {
        colours.setColor(QPalette::WindowText, text);
        setPalette(colours);
    }
}

void CLinkStatic::Activate() {
    // opened is emitted only when the command was handed to the desktop, not when "No Command" was
    // shown.
    if (m_command.Open(m_messages)) {
        emit opened(m_command.Text());
    }
}

void CLinkStatic::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    PaintFocusFrame(*this);
}

} // namespace ui
