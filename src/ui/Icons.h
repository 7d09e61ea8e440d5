#pragma once

#include "resources/ResourceIds.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's icons and bitmaps (resources/ResourceIds.h) drawn from their SVG sources, so
// they are sharp at any size and screen scale.
namespace ui {

// Whether id names one of the resources.
bool HasResource(int id);

// The Qt resource path of resource id's SVG source; empty for an unknown id.
QString ResourcePath(int id);

// The icon of resource id, rendered afresh at each size asked for: an icon whole and centred
// in a box of other proportions than its own, a bitmap covering it as ResourcePixmap does. A
// null icon for an unknown id.
QIcon ResourceIcon(int id);

// Resource id rendered to exactly size pixels (device-independent; sharp on scaled
// screens). The picture keeps its proportions: it is scaled to cover size and centred, so a
// bitmap never looks stretched. A null pixmap for an unknown id or an empty size.
QPixmap ResourcePixmap(int id, QSize size, qreal devicePixelRatio = 1.0);

} // namespace ui
