/*
 * Answers window-system questions from the Qt platform plugin's name, read on every call.
 */
#include "ui/WindowPlatform.h"

#include <QGuiApplication>

namespace ui {

bool PlatformPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool PlatformFadesWindows() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace ui
