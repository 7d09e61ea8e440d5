#pragma once

// The control ids of the main window's template. Each control's object name is "id<id>"
// (ui::CDialogUnits::Place), by which tests and accessibility tools find it.
namespace app {

// The account panel.
inline constexpr int kIdUserBox = 1002;
inline constexpr int kIdPasswordBox = 1003;
inline constexpr int kIdRadioFree = 1004;
inline constexpr int kIdRadioPaid = 1005;
inline constexpr int kIdSaveAccount = 1031;
inline constexpr int kIdRememberPassword = 1032;
inline constexpr int kIdAutoLogon = 1033;
inline constexpr int kIdDeleteCurrent = 1034; // link
inline constexpr int kIdDeleteAll = 1035;     // link

// The rest of the window.
inline constexpr int kIdBanner = 1052;
inline constexpr int kIdNotice = 1053; // link
inline constexpr int kIdStatusList = 1024;
inline constexpr int kIdConnect = 1007;
inline constexpr int kIdDisconnectAll = 1000;
inline constexpr int kIdDisconnect = 1009;
inline constexpr int kIdHelp = 1015;
inline constexpr int kIdCheckUpdates = 1001;
inline constexpr int kIdExit = 1008;

} // namespace app
