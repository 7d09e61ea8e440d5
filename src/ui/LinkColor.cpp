#include "ui/LinkColor.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

// Below this window luminance only a paler blue reaches the contrast (white text gets 4.5:1
// up to 0.183), above it only a darker one (black text from 0.175).
constexpr double kDarkWindowLuminance = 0.18;

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double one = Luminance(first);
    const double other = Luminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor LinkColor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor link = palette.color(QPalette::Link);
    if (ContrastRatio(link, window) >= kLinkContrast) {
        return link;
    }
    // Pure blue darkened towards black, or paled towards white, one step at a time.
    const bool darkWindow = Luminance(window) < kDarkWindowLuminance;
    for (int step = 0; step <= 255; ++step) {
        const QColor blue = darkWindow ? QColor(step, step, 255) : QColor(0, 0, 255 - step);
        if (ContrastRatio(blue, window) >= kLinkContrast) {
            return blue;
        }
    }
    return darkWindow ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace ui
