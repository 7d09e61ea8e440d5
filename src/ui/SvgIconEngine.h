#pragma once

#include <QIconEngine>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace ui {

// An icon engine that draws an SVG file afresh for every size, mode and screen scale, so
// the program needs no image plugin and its icons never look scaled. Asked for a box of
// other proportions than the picture's (a tray slot of 22 x 26), an icon draws the whole
// picture centred inside it. The file is read once, when the icon is first drawn or
// measured, and its copies share what was read.
class CSvgIconEngine final : public QIconEngine {
public:
    // How a picture meets a box of other proportions, always centred and never stretched:
    // Cover fills the box and cuts what reaches past it (a window's background), Fit shows
    // the whole picture and leaves the rest of the box transparent (an icon).
    enum class Scaling { Cover, Fit };

    // scaling: how the icon meets a box of other proportions than its own.
    explicit CSvgIconEngine(QString path, Scaling scaling = Scaling::Fit);

    // The SVG file at path rendered to devicePixels for a screen of the given scale, at
    // opacity (0 to 1). A null pixmap when the file cannot be read.
    static QPixmap Render(const QString& path, QSize devicePixels, qreal scale,
                          Scaling scaling = Scaling::Cover, qreal opacity = 1.0);

    // The sizes Qt hands to these are in device pixels.

    // The part of size the picture takes: size itself, or less in one direction.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    [[nodiscard]] QIconEngine* clone() const override;
    [[nodiscard]] QString key() const override;
    bool isNull() override;

private:
    CSvgIconEngine(QString path, Scaling scaling, std::shared_ptr<QSvgRenderer> renderer);

    QSvgRenderer& Renderer();

    QString m_path;
    Scaling m_scaling;
    std::shared_ptr<QSvgRenderer> m_renderer; // null until first needed
};

} // namespace ui
