#pragma once

#include <array>

// The program's icons and bitmaps by their resource ids, each drawn from
// resources/icons/<id>.svg. The core chooses among them and the windows draw them; the
// desktop build bundles the picture of every id declared here.
namespace resources {

inline constexpr int IDI_APPLICATION_ICON = 139;  // the application, also while connected
inline constexpr int IDI_WARNING = 141;           // yellow triangle with an exclamation mark
inline constexpr int IDI_NET_NONE = 152;          // network with a red cross badge
inline constexpr int IDI_NET_CAMPUS = 158;        // network with a yellow bar badge
inline constexpr int IDI_NET_DOMESTIC = 159;      // network with a green tick badge
inline constexpr int IDI_GUARD_CAMPUS = 165;      // network beside a red shield, white bar
inline constexpr int IDI_GUARD_DOMESTIC = 166;    // network beside a green shield, white tick
inline constexpr int IDI_GUARD_NONE = 167;        // network beside a red shield, white cross
inline constexpr int IDI_CLOSE = 171;             // a dark X
inline constexpr int IDB_BANNER = 182;            // the main window's banner
inline constexpr int IDB_POPUP_BACKGROUND = 1006; // the announcement popup's face

// Every id above.
inline constexpr std::array kResourceIds{
    IDI_APPLICATION_ICON, IDI_WARNING,        IDI_NET_NONE,   IDI_NET_CAMPUS, IDI_NET_DOMESTIC,
    IDI_GUARD_CAMPUS,     IDI_GUARD_DOMESTIC, IDI_GUARD_NONE, IDI_CLOSE,      IDB_BANNER,
    IDB_POPUP_BACKGROUND};

} // namespace resources
