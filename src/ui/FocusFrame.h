#pragma once

class QWidget;

namespace ui {

// Draws the style's keyboard-focus frame around widget's contents when it has the focus,
// for the labels that act as commands, which a plain label never shows. Call from the
// widget's paintEvent, after its own painting.
void PaintFocusFrame(QWidget& widget);

} // namespace ui
