/*
 * Maps resource ids to their SVG files under ":/icons/" and turns those files into icons or
 * pixmaps through CSvgIconEngine. An unknown id gives an empty path and a null icon or pixmap.
 */
#include "ui/Icons.h"

#include "ui/SvgIconEngine.h"

#include <algorithm>
#include <cmath>

namespace ui {

bool HasResource(int id) {
    // A linear search of the id list.
    return std::ranges::find(resources::kResourceIds, id) != resources::kResourceIds.end();
}

QString ResourcePath(int id) {
    return HasResource(id) ? QStringLiteral(":/icons/%1.svg").arg(id) : QString();
}

QIcon ResourceIcon(int id) {
    if (!HasResource(id)) {
        return {};
    }
    // The two bitmaps are backgrounds, which cover what they are drawn on.
    const bool bitmap = id == resources::IDB_BANNER || id == resources::IDB_POPUP_BACKGROUND;
    return QIcon(new CSvgIconEngine(ResourcePath(id), bitmap ? CSvgIconEngine::Scaling::Cover
                                                             : CSvgIconEngine::Scaling::Fit));
}

QPixmap ResourcePixmap(int id, QSize size, qreal devicePixelRatio) {
    // A zero or negative ratio is refused, so it never yields an empty or negative pixel size.
    if (!HasResource(id) || size.isEmpty() || devicePixelRatio <= 0) {
        return {};
    }
    // Logical size times ratio, rounded: 16×16 at 1.5 becomes 24×24, and 13 at 1.25 (16.25)
    // becomes 16.
    const QSize devicePixels(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                             static_cast<int>(std::lround(size.height() * devicePixelRatio)));
    return CSvgIconEngine::Render(ResourcePath(id), devicePixels, devicePixelRatio);
}

} // namespace ui
