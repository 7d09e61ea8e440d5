/*
 * Draws a borderless close button as its centred icon. While the mouse is over it or it is
 * pressed, a translucent black rounded rectangle lies behind the icon. Enter and leave events keep
 * a hover flag that drives the shade.
 */
#include "ui/PopupCloseButton.h"

#include <QPainter>

namespace ui {
namespace {

// Black shades over the band's yellow, as alpha: hovered and pressed.
constexpr int kHoverShade = 36;
// Pressed is twice as dark as hovered; a press shows the deeper shade even if the hover flag is
// clear.
constexpr int kPressedShade = 72;

} // namespace

CPopupCloseButton::CPopupCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Clicking it never takes the keyboard focus from the popup.
    setFocusPolicy(Qt::NoFocus);
}

void CPopupCloseButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? kPressedShade : kHoverShade));
        // Corners scale with height: a 20-pixel button gets 4-pixel radii.
        const qreal radius = height() / 5.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    // The icon never exceeds the button. An icon of 16×16 in a 12×20 button becomes 12×16 and is
    // drawn at (0, 2).
    const QSize side = iconSize().boundedTo(size());
    const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
    icon().paint(&painter, target);
}

void CPopupCloseButton::enterEvent(QEnterEvent* event) {
    // The base class updates its own state first, then the flag triggers a repaint.
    QAbstractButton::enterEvent(event);
    SetHovered(true);
}

void CPopupCloseButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    SetHovered(false);
}

void CPopupCloseButton::SetHovered(bool hovered) {
    m_hovered = hovered;
    update();
}

} // namespace ui
