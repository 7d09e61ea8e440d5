// The main window's look on a 1366 x 768 laptop screen: it fits at the Chinese fonts and
// sizes desktops default to, its links stand out on a dark theme, and the update button
// without an updater opens the client page. Pictures of each go to the screenshots folder.
#include "app/ControlIds.h"
#include "tests/app/AppFixture.h"
#include "tests/ui/UrlRecorder.h"
#include "ui/LinkColor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

namespace {

// A client folder whose settings name a loopback server nothing answers on.
std::filesystem::path WriteFolder(const QTemporaryDir& dir) {
    // The stream is a temporary, so config.xml is flushed and closed at the end of the statement,
    // before the folder is returned for a window to read.
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream(folder / "config.xml")
        << "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>\n"
           "  <Style ConPrompt=\"false\" AutoLogon=\"false\"/>\n  <Log/>\n"
           "  <HBSCam>127.0.0.1:9</HBSCam>\n  <HBSDom>127.0.0.1:9</HBSDom>\n"
           "  <HBSInt>127.0.0.1:9</HBSInt>\n"
           "  <Server Host=\"127.0.0.1\" Port=\"9\" HttpPort=\"9\"/>\n</VORNClientConfig>\n";
    return folder;
}

QString ShotPath(const QString& name) {
    const QString folder = QStringLiteral(VORN_SCREENSHOT_DIR "/looks");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// A dark theme that leaves the link colour at Qt's pure blue, as some do.
QPalette DarkPalette() {
    // Starts from a default palette, so roles not listed keep their default colours.
    QPalette dark;
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
                                       {QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
                                       {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                       {QPalette::AlternateBase, QColor(0x33, 0x33, 0x33)},
                                       {QPalette::Text, QColor(0xee, 0xee, 0xee)},
                                       {QPalette::Button, QColor(0x3a, 0x3a, 0x3a)},
                                       {QPalette::ButtonText, QColor(0xee, 0xee, 0xee)},
                                       {QPalette::Link, QColor(0, 0, 255)}}) {
        dark.setColor(role, colour);
    }
    return dark;
}

class LookTest : public QObject {
    Q_OBJECT

private slots:
    // Saves the application-wide font and palette before each test, since the tests replace them
    // for the whole application.
    void init() {
        m_font = QApplication::font();
        m_palette = QApplication::palette();
    }

    // Restores them after each test, so a CJK font or the dark palette does not carry into the
    // next row or test.
    void cleanup() {
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
    }

    // Two families times three sizes gives six rows, named like "Noto Sans CJK SC 10 pt".
    void FitsTheScreenAtEveryFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        for (const char* family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei"}) {
            for (int points : {9, 10, 11}) {
                QTest::addRow("%s %d pt", family, points) << QString::fromLatin1(family) << points;
            }
        }
    }

    void FitsTheScreenAtEveryFont() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFont font(family);
        font.setPointSize(points);
        QApplication::setFont(font);
        const QTemporaryDir dir;
        apptest::WindowUnderTest test(WriteFolder(dir));
        test.window->Initialise();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test.window.get()));
        const QRect available = test.window->screen()->availableGeometry();
        // The test only works on a screen whose available area is exactly 1366 x 768. Any other
        // screen fails here rather than passing because it is larger.
        QCOMPARE(available.size(), QSize(1366, 768));
        // frameGeometry includes the window decorations. On failure, the message gives its width
        // and height.
        QVERIFY2(available.contains(test.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(test.window->frameGeometry().width())
                                .arg(test.window->frameGeometry().height())));
        // The buttons at the bottom of the template are on the screen.
        const QWidget& exit = test.Control<QWidget>(app::kIdExit);
        // The Exit button's rectangle is taken in global coordinates from its top-left corner and
        // its size.
        QVERIFY(available.contains(QRect(exit.mapToGlobal(QPoint(0, 0)), exit.size())));
        // Uses the family's first word in lower case, so Noto Sans CJK SC at 9 points saves as
        // main-noto-9pt.png and WenQuanYi Micro Hei at 11 as main-wenquanyi-11pt.png.
        const QString name = QStringLiteral("main-%1-%2pt.png")
                                 .arg(family.section(QLatin1Char(' '), 0, 0).toLower())
                                 .arg(points);
        QVERIFY(test.window->grab().save(ShotPath(name)));
    }

    void LinksStandOutOnADarkTheme() {
        QApplication::setPalette(DarkPalette());
        const QTemporaryDir dir;
        apptest::WindowUnderTest test(WriteFolder(dir));
        test.window->Initialise();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test.window.get()));
        for (int id : {app::kIdDeleteCurrent, app::kIdDeleteAll, app::kIdNotice}) {
            const QLabel& link = test.Control<QLabel>(id);
            // Both colours come from the label's own palette, so what is measured is the colour
            // the window gives its links, not the theme's pure blue. The ratio must reach
            // ui::kLinkContrast and is printed on failure.
            const double contrast = ui::ContrastRatio(link.palette().color(QPalette::WindowText),
                                                      link.palette().color(QPalette::Window));
            QVERIFY2(contrast >= ui::kLinkContrast, qPrintable(QString::number(contrast)));
        }
        QVERIFY(test.window->grab().save(ShotPath(QStringLiteral("main-dark.png"))));
    }

    void CheckUpdatesWithoutUpdaterOpensTheClientPage() {
        const QTemporaryDir dir;
        const QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        // PATH points at an empty folder while the window is made and the command runs, so no
        // updater program can be found. It is restored before the check.
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        const uitest::CUrlRecorder browser;
        apptest::WindowUnderTest test(WriteFolder(dir));
        test.window->Initialise();
        test.window->OnCheckUpdates();
        qputenv("PATH", path);
        QCOMPARE(browser.Opened(), QStringList{QStringLiteral("https://127.0.0.1/vornclient/")});
    }

private:
    // Hold the application font and palette that init saves and cleanup puts back.
    QFont m_font;
    QPalette m_palette;
};

} // namespace

// QTEST_MAIN makes the application and runs each private slot. The .moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LookTest)
#include "LookTest.moc"
