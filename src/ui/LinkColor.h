#pragma once

#include <QColor>
#include <QPalette>

namespace ui {

// The least contrast, as WCAG measures it, that a link's text keeps against its window.
inline constexpr double kLinkContrast = 4.5;

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The colour of link text on palette's window: the palette's link colour when it stands out
// enough from the window colour, otherwise the blue nearest to pure blue that does (a darker
// one on a light window, a paler one on a dark window).
QColor LinkColor(const QPalette& palette);

} // namespace ui
