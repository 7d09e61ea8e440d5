/*
 * Renders SVG files for QIcon at whatever size is asked, with the picture either fitted whole or
 * covering the box, centred, and faded when disabled. Every pixmap comes from Render, which parses
 * the file afresh. The lazily created, shared renderer only answers actualSize and isNull. Clones
 * share that renderer.
 */
#include "ui/SvgIconEngine.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>
#include <utility>

namespace ui {
namespace {

// A disabled icon is drawn faded, as the desktop shows disabled pictures.
constexpr qreal kDisabledOpacity = 0.4;

// The rectangle, centred on target, that the picture of natural size is drawn into with its
// proportions kept.
QRectF PictureRect(QSizeF natural, const QRectF& target, CSvgIconEngine::Scaling scaling) {
    // With no usable view box the picture is simply stretched to the target.
    if (natural.isEmpty()) {
        return target;
    }
    // A 100×50 picture in a 40×40 target: Fit gives 40×20 at y 10; Cover gives 80×40 at x −20,
    // overflowing both sides.
    const QSizeF drawn = natural.scaled(target.size(), scaling == CSvgIconEngine::Scaling::Cover
                                                           ? Qt::KeepAspectRatioByExpanding
                                                           : Qt::KeepAspectRatio);
    return {target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2,
            drawn.width(), drawn.height()};
}

QPixmap RenderWith(QSvgRenderer& renderer, QSize devicePixels, qreal scale,
                   CSvgIconEngine::Scaling scaling, qreal opacity) {
    // An unreadable file or an empty size yields a null pixmap.
    if (!renderer.isValid() || devicePixels.isEmpty()) {
        return {};
    }
    QPixmap pixmap(devicePixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        // Keeps a Cover picture's overflow out of the pixmap.
        painter.setClipRect(QRect(QPoint(0, 0), devicePixels));
        painter.setOpacity(opacity);
        renderer.render(&painter, PictureRect(renderer.viewBoxF().size(),
                                              QRectF(QPoint(0, 0), devicePixels), scaling));
    }
    // With the ratio set, a 48-pixel pixmap at scale 2 counts as 24 logical pixels when drawn.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

CSvgIconEngine::CSvgIconEngine(QString path, Scaling scaling)
    : CSvgIconEngine(std::move(path), scaling, nullptr) {}

CSvgIconEngine::CSvgIconEngine(QString path, Scaling scaling,
                               std::shared_ptr<QSvgRenderer> renderer)
    : m_path(std::move(path)), m_scaling(scaling), m_renderer(std::move(renderer)) {}

QPixmap CSvgIconEngine::Render(const QString& path, QSize devicePixels, qreal scale,
                               Scaling scaling, qreal opacity) {
    QSvgRenderer renderer(path);
    return RenderWith(renderer, devicePixels, scale, scaling, opacity);
}

QSvgRenderer& CSvgIconEngine::Renderer() {
    // The file is parsed on first need, not at construction.
    if (!m_renderer) {
        m_renderer = std::make_shared<QSvgRenderer>(m_path);
    }
    return *m_renderer;
}

QSize CSvgIconEngine::actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const QSizeF natural = Renderer().viewBoxF().size();
    // A Cover picture fills whatever size is asked. A fitted 200×100 picture asked for 32×32
    // answers 32×16.
    if (m_scaling == Scaling::Cover || natural.isEmpty() || size.isEmpty()) {
        return size;
    }
    return natural.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
}

void CSvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                           QIcon::State state) {
    // The painter's device ratio decides the device pixel size, so drawing on a 2× screen renders
    // at double resolution.
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // The rect is in logical pixels, and the pixmap's ratio maps it back onto rect.
    painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
}

QPixmap CSvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap CSvgIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/,
                                     qreal scale) {
    // Qt hands over the size in device pixels already.
    return Render(m_path, size, scale, m_scaling, mode == QIcon::Disabled ? kDisabledOpacity : 1.0);
}

QIconEngine* CSvgIconEngine::clone() const {
    // The clone shares the parsed renderer through the shared pointer instead of parsing the file
    // again.
    return new CSvgIconEngine(m_path, m_scaling, m_renderer);
}

QString CSvgIconEngine::key() const {
    return QStringLiteral("vorn-svg");
}

// This may parse the file on the first call.
bool CSvgIconEngine::isNull() {
    return !Renderer().isValid();
}

} // namespace ui
