#pragma once

namespace ui {

// Whether the windowing platform puts a top-level window where the program asks. Wayland
// compositors place windows themselves, so a popup cannot slide into a corner there.
bool PlatformPlacesWindows();

// Whether the windowing platform can make a whole window translucent. Only X11 can among
// the platforms the program meets; elsewhere Qt warns on every attempt.
bool PlatformFadesWindows();

} // namespace ui
