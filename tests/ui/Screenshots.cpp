// Renders the program's pictures and windows to PNG files, so that a reviewer can look at
// every one of them: ui_screenshots FOLDER [-platform offscreen]. The windows are drawn
// once at the desktop's font and again, each look in a folder of its own, at both Chinese
// fonts from 9 to 11 points and on a dark theme.
#include "announce/VORNNotificationMessage.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/fakes/ScriptedMessageBox.h"
#include "ui/AboutDlg.h"
#include "ui/ConPromptDlg.h"
#include "ui/DeleteAllUIConfirmDlg.h"
#include "ui/DeleteCurUIConfirmDlg.h"
#include "ui/DialogUnits.h"
#include "ui/ExitDlg.h"
#include "ui/Icons.h"
#include "ui/NslookupDlg.h"
#include "ui/PingDialog.h"
#include "ui/TracertDlg.h"
#include "ui/VORNNotificationBox.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The order here is the left-to-right order of the icons on each strip.
constexpr int kIconIds[] = {
    resources::IDI_APPLICATION_ICON, resources::IDI_NET_NONE,     resources::IDI_NET_CAMPUS,
    resources::IDI_NET_DOMESTIC,     resources::IDI_GUARD_CAMPUS, resources::IDI_GUARD_DOMESTIC,
    resources::IDI_GUARD_NONE,       resources::IDI_WARNING,      resources::IDI_CLOSE};
constexpr int kIconSides[] = {16, 24, 32, 64};
constexpr int kGap = 8;

// Every icon at the sizes a desktop asks for, on a light and on a dark strip, and the two
// bitmaps at the size the windows give them.
QPixmap ResourceSheet() {
    const ui::CDialogUnits units(ui::DialogFont());
    const QSize banner = units.Size(161, 32);
    const QSize popup = units.Size(160, 86);
    // Each icon's cell is a gap plus every side with its gap: 8 + 24 + 32 + 40 + 72 = 176 pixels.
    int cell = kGap;
    for (int side : kIconSides) {
        cell += side + kGap;
    }
    // Strips fit the tallest side, 64, with a gap above and below: 80 pixels.
    const int stripHeight = 64 + 2 * kGap;
    // The sheet is as wide as nine cells, 1584 pixels, unless the two bitmaps side by side with
    // three gaps need more.
    const int width = std::max<int>(cell * static_cast<int>(std::size(kIconIds)),
                                    banner.width() + popup.width() + 3 * kGap);
    QPixmap sheet(width, 2 * stripHeight + std::max(banner.height(), popup.height()) + 2 * kGap);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int strip = 0; strip < 2; ++strip) {
        const int top = strip * stripHeight;
        painter.fillRect(0, top, width, stripHeight,
                         strip == 0 ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x2b, 0x2b, 0x2b));
        int x = 0;
        for (int id : kIconIds) {
            int left = x + kGap;
            for (int side : kIconSides) {
                // Icons share a baseline: a 16-pixel icon starts 48 pixels lower than a 64-pixel
                // one.
                painter.drawPixmap(left, top + kGap + 64 - side,
                                   ui::ResourceIcon(id).pixmap(side, side));
                left += side + kGap;
            }
            x += cell;
        }
    }
    const int bitmapTop = 2 * stripHeight + kGap;
    painter.drawPixmap(kGap, bitmapTop, ui::ResourcePixmap(resources::IDB_BANNER, banner));
    painter.drawPixmap(2 * kGap + banner.width(), bitmapTop,
                       ui::ResourcePixmap(resources::IDB_POPUP_BACKGROUND, popup));
    return sheet;
}

// The widget as it shows on the screen.
QPixmap Shot(QWidget& widget) {
    // Processing events before the grab lets the shown widget lay out and paint.
    widget.show();
    QApplication::processEvents();
    return widget.grab();
}

// The popup with three announcements, the second too long for its line.
QPixmap PopupShot(platform::CMessageBox& messages) {
    // No clock is passed here, so the popup uses its own.
    ui::CVORNNotificationBox popup("gateway.qel.example", messages);
    popup.SetAnimationTimes(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    for (const char* title : {"12月15日凌晨网络设备升级维护通知",
                              "关于校园网出口带宽扩容期间部分时段网络访问可能出现短暂中断的通知",
                              "Fee schedule for the spring term"}) {
        popup.AddMessage({platform::GbkFromLiteral(title), "", "http://gateway.qel.example/n.htm"});
    }
    popup.Popup();
    QApplication::processEvents();
    return popup.grab();
}

struct Picture {
    const char* file;
    std::function<QPixmap()> draw;
};

// A desktop's font and colours: family and size (none: the desktop's), dark or light.
struct Look {
    QString folder;
    QString family;
    int points;
    bool dark;
};

// The root folder holds the desktop's font and palette; the other seven are dark and the two
// families at 9, 10 and 11 points.
std::vector<Look> Looks() {
    std::vector<Look> looks{{QStringLiteral("."), QString(), 0, false},
                            {QStringLiteral("dark"), QString(), 0, true}};
    for (const auto& [family, name] :
         {std::pair{"Noto Sans CJK SC", "noto"}, std::pair{"WenQuanYi Micro Hei", "wqy"}}) {
        for (int points : {9, 10, 11}) {
            looks.push_back({QStringLiteral("%1-%2pt").arg(QLatin1String(name)).arg(points),
                             QString::fromLatin1(family), points, false});
        }
    }
    return looks;
}

// A dark theme that leaves the link colour at Qt's pure blue, as some do.
QPalette DarkPalette() {
    // The two colours are the button and window colours.
    QPalette dark(QColor(0x3a, 0x3a, 0x3a), QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Link, QColor(0, 0, 255));
    return dark;
}

// An empty family keeps the desktop's font at its own size. Otherwise a new font of that family is
// set to look.points.
void Apply(const Look& look, const QFont& desktopFont, const QPalette& desktopPalette) {
    QFont font = desktopFont;
    if (!look.family.isEmpty()) {
        font = QFont(look.family);
        font.setPointSize(look.points);
    }
    QApplication::setFont(font);
    QApplication::setPalette(look.dark ? DarkPalette() : desktopPalette);
}

// This is called again for each look, so every dialog is built only after that look's font and
// palette are applied. The lambdas hold messages by reference, which main keeps alive through the
// loop.
std::vector<Picture> Pictures(platform::CMessageBox& messages) {
    const ui::AboutSites sites{{"gateway.qel.example"}, "card.qel.example", "support@qel.example"};
    return {
        {"resources.png", ResourceSheet},
        {"about.png",
         [&messages, sites] {
             ui::CAboutDlg dialog(nullptr, sites, messages);
             return Shot(dialog);
         }},
        {"popup.png", [&messages] { return PopupShot(messages); }},
        {"exit.png",
         [] {
             ui::CExitDlg dialog;
             return Shot(dialog);
         }},
        {"con-prompt.png",
         [] {
             ui::CConPromptDlg dialog;
             return Shot(dialog);
         }},
        {"delete-current.png",
         [] {
             ui::CDeleteCurUIConfirmDlg dialog;
             return Shot(dialog);
         }},
        {"delete-all.png",
         [] {
             ui::CDeleteAllUIConfirmDlg dialog;
             return Shot(dialog);
         }},
        {"ping.png",
         [] {
             ui::CPingDialog dialog;
             return Shot(dialog);
         }},
        {"tracert.png",
         [] {
             ui::CTracertDlg dialog;
             return Shot(dialog);
         }},
        {"nslookup.png",
         [] {
             ui::CNslookupDlg dialog;
             return Shot(dialog);
         }},
    };
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // QApplication takes out its own options such as -platform first, so only the program and
    // FOLDER remain.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: ui_screenshots FOLDER\n");
        return 64;
    }
    const QDir folder(arguments[1]);
    // mkpath(".") creates the folder and any missing parents, and succeeds when they already
    // exist.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }
    platform::CScriptedMessageBox messages;
    const QFont desktopFont = QApplication::font();
    const QPalette desktopPalette = QApplication::palette();
    for (const Look& look : Looks()) {
        Apply(look, desktopFont, desktopPalette);
        const QDir lookFolder(folder.filePath(look.folder));
        if (!lookFolder.mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(lookFolder.path()));
            return 1;
        }
        for (const Picture& picture : Pictures(messages)) {
            const QString path = lookFolder.filePath(QString::fromLatin1(picture.file));
            // save picks PNG from the file suffix and returns false if the file cannot be written.
            if (!picture.draw().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
