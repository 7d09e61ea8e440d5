/*
 * Converts dialog-template units into pixels for Qt widgets and picks a dialog font that fits the
 * screen. CDialogUnits measures a font once, taking a horizontal base from the wider of the
 * average Latin letter and half an ideograph and a vertical base from the line height; X divides
 * by 4 and Y by 8, with rounding. DialogFont puts first font families that hold Simplified
 * Chinese, and FitFont shrinks the font step by step until the template, plus any extra text
 * lines, fits the room given.
 */
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int MulDiv(int value, int numerator, int denominator) {
    // The product is taken in long long, so large coordinates cannot overflow int before the
    // division.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // MulDiv(1, 6, 4) is 1.5 and gives (6 + 2) / 4 = 2; MulDiv(-3, 7, 4) is -5.25 and gives (-21 -
    // 2) / 4 = -5.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

int AverageCharWidth(const QFontMetrics& metrics) {
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Averages over the 52 letters and halves with rounding, e.g. an advance of 364 gives 364 / 26
    // = 14 and then (14 + 1) / 2 = 7.
    const int latin = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
    const int ideograph = (metrics.horizontalAdvance(QChar(0x4E2D)) + 1) / 2;
    // Using the larger base leaves room for Chinese text, and the floor of 1 keeps every converted
    // size from collapsing to zero.
    return std::max({latin, ideograph, 1});
}

// Room left for the window manager's title bar and borders around a window's client area.
constexpr QSize kFrameAllowance(16, 48);

// Smaller steps than these make no visible difference to the font.
constexpr qreal kPointStep = 0.25;
constexpr qreal kSmallestPoints = 1.0;

bool HoldsChinese(const QString& family) {
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
}

QSize Needed(const QFont& font, QSize templateSize, int extraLines) {
    const CDialogUnits units(font);
    return units.Size(templateSize.width(), templateSize.height()) +
           QSize(0, extraLines * units.BaseY());
}

bool FitsIn(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// The font's size in points, or in pixels for a font that was given one.
qreal FontSize(const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

void SetFontSize(QFont& font, qreal size) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(size);
    } else {
        // Pixel sizes are whole numbers, so the size is floored and kept at least 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(size))));
    }
}

} // namespace

QFont DialogFont() {
    QFont font = QApplication::font();
    // Falls back to family() when no family list is set, so front() below has an element to read.
    QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    // The CJK families are put ahead of the configured ones only when the first configured family
    // lacks Simplified Chinese; the configured ones stay as later fallbacks.
    if (!HoldsChinese(families.front())) {
        families = QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                               QStringLiteral("WenQuanYi Micro Hei"),
                               QStringLiteral("Source Han Sans SC")} +
                   families;
    }
    font.setFamilies(families);
    return font;
}

QFont DialogFont(QSize templateSize, int extraLines) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return DialogFont();
    }
    // The room is the primary screen's available area less the frame allowance; without a screen
    // the font is not scaled.
    return FitFont(DialogFont(), templateSize, screen->availableGeometry().size() - kFrameAllowance,
                   extraLines);
}

QFont FitFont(QFont font, QSize templateSize, QSize room, int extraLines) {
    const QSize needed = Needed(font, templateSize, extraLines);
    // An empty needed size would make the ratio below divide by zero, so such a font is returned
    // as it is.
    if (FitsIn(needed, room) || needed.isEmpty()) {
        return font;
    }
    // Start from the proportional guess; hinting rounds the metrics, so step down from there
    // until the template fits.
    const qreal ratio = std::min(static_cast<qreal>(room.width()) / needed.width(),
                                 static_cast<qreal>(room.height()) / needed.height());
    const qreal step = font.pointSizeF() > 0 ? kPointStep : 1.0;
    // E.g. 1200x700 needed in 1000x700 gives ratio min(0.83, 1.0), so a 9-point font starts near
    // 7.5 points, never below kSmallestPoints.
    qreal size = std::max(FontSize(font) * std::max<qreal>(ratio, 0), kSmallestPoints);
    SetFontSize(font, size);
    // Steps down by 0.25 point, or 1 pixel for pixel-sized fonts, until the template fits or the
    // next step would go below the smallest size, in which case the font may still not fit.
    while (!FitsIn(Needed(font, templateSize, extraLines), room) &&
           size - step >= kSmallestPoints) {
        size -= step;
        SetFontSize(font, size);
    }
    return font;
}

CDialogUnits::CDialogUnits(const QFont& font)
    : CDialogUnits(font, AverageCharWidth(QFontMetrics(font)),
                   std::max(QFontMetrics(font).height(), 1)) {}

CDialogUnits::CDialogUnits(const QFont& font, int baseX, int baseY)
    : m_font(font), m_baseX(baseX), m_baseY(baseY) {}

int CDialogUnits::X(int dialogUnitsX) const {
    return MulDiv(dialogUnitsX, m_baseX, 4);
}

int CDialogUnits::Y(int dialogUnitsY) const {
    return MulDiv(dialogUnitsY, m_baseY, 8);
}

QSize CDialogUnits::Size(int width, int height) const {
    return {X(width), Y(height)};
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const {
    const int left = X(x);
    const int top = Y(y);
    // The far edge is rounded on its own, so adjacent rectangles meet without gap or overlap: with
    // baseX 6, x = 1 and width 1 give left 2 and right X(2) = 3, width 1, and a neighbour at x = 2
    // starts at 3.
    return {left, top, X(x + width) - left, Y(y + height) - top};
}

void CDialogUnits::Place(QWidget& widget, int id, int x, int y, int width, int height) const {
    widget.setGeometry(Rect(x, y, width, height));
    // Only positive ids name the widget ("id1016"); otherwise its object name is left as it was.
    if (id > 0) {
        widget.setObjectName(QStringLiteral("id%1").arg(id));
    }
}

} // namespace ui
