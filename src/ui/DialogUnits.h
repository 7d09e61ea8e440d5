#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The font every dialog template is laid out with, in place of "MS Shell Dlg": the
// application's font at its size. The desktop's family leads when it holds Chinese (the user
// chose it); otherwise a family that does comes first, so that Latin and CJK glyphs come
// from one design.
QFont DialogFont();

// The dialog font of a window whose client area is templateSize dialog units, with
// extraLines lines of text outside it (a menu bar): DialogFont(), made smaller where needed
// so that the window and its frame fit the primary screen's available geometry.
QFont DialogFont(QSize templateSize, int extraLines = 0);

// font, or the largest smaller size of it at which templateSize dialog units plus
// extraLines lines of text fit within room pixels. Both axes shrink together, so the window
// keeps its template's proportions.
QFont FitFont(QFont font, QSize templateSize, QSize room, int extraLines = 0);

// Dialog units of a template to pixels, from the font's metrics, so that a window keeps
// the proportions of its template whatever the font and the screen.
class CDialogUnits {
public:
    // The horizontal base is the average width of the Latin letters, raised to half the
    // width of an ideograph when that is more (the templates give a Chinese character two
    // base widths); the vertical base is the font's line height.
    explicit CDialogUnits(const QFont& font);
    // The units of font when its bases are known already: baseX and baseY pixels.
    CDialogUnits(const QFont& font, int baseX, int baseY);

    [[nodiscard]] int X(int dialogUnitsX) const; // horizontal: average char width / 4
    [[nodiscard]] int Y(int dialogUnitsY) const; // vertical: char height / 8
    [[nodiscard]] QSize Size(int width, int height) const;
    // A template rectangle; its edges are mapped one by one, so that rectangles that touch
    // in the template touch on the screen.
    [[nodiscard]] QRect Rect(int x, int y, int width, int height) const;
    // Places widget at the template rectangle and gives it the object name "id<id>"; an id
    // of 0 or less leaves the name alone (the template's unnamed statics).
    void Place(QWidget& widget, int id, int x, int y, int width, int height) const;

    [[nodiscard]] int BaseX() const { return m_baseX; }
    [[nodiscard]] int BaseY() const { return m_baseY; }
    // The font the units were taken from, for the window to show its texts in.
    [[nodiscard]] const QFont& Font() const { return m_font; }

private:
    QFont m_font;
    int m_baseX;
    int m_baseY;
};

} // namespace ui
