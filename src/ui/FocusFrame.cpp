/*
 * Paints the current style's keyboard-focus rectangle on a widget, but only while that widget has
 * the focus. It hands the style the widget's state and background colour.
 */
#include "ui/FocusFrame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace ui {

void PaintFocusFrame(QWidget& widget) {
    if (!widget.hasFocus()) {
        return;
    }
    QPainter painter(&widget);
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    // Styles may draw the focus frame in a colour chosen against this background, so it should be
    // the colour actually behind the widget.
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

} // namespace ui
