/*
 * Tests ui::CDialogUnits and the font helpers DialogFont and FitFont, which turn dialog-template
 * coordinates into pixels from an average-character width and a line height. The rectangle cases
 * fix both bases so the rounding can be checked by hand. The font cases set the application font
 * to a desktop family, read the font the helpers choose, and then restore the application font.
 * The fit cases check that the main window's template plus its menu line fits a given screen area,
 * with the point size lowered only as far as needed. Rows that name a family fail when that family
 * is not installed.
 */
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

// The main window's template and its menu bar, the largest window of the program.
constexpr QSize kMainTemplate(175, 331);
// The menu bar lies outside the template, so Needed adds this many lines of BaseY.
constexpr int kMenuLines = 1;

// With bases 10 and 20 the template takes 438x828 (see the data row below), and the menu line adds
// 20, giving 438x848.
QSize Needed(const QFont& font) {
    const ui::CDialogUnits units(font);
    return units.Size(kMainTemplate.width(), kMainTemplate.height()) +
           QSize(0, kMenuLines * units.BaseY());
}

// A size equal to the room on an axis still fits.
bool Fits(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// The program's font with the desktop's family and size set to family and points.
QFont DesktopFont(const QString& family, qreal points) {
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

class DialogUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void BasesComeFromTheFontMetrics();
    void MapsTemplateRectanglesToPixels_data();
    void MapsTemplateRectanglesToPixels();
    void SizeTakesEachAxisFromItsBase();
    void TouchingRectanglesStayTouching();
    void PlaceSetsGeometryAndObjectName();
    void ChineseLabelsFitTheirTemplateWidth();
    void ADesktopFamilyWithChineseLeads_data();
    void ADesktopFamilyWithChineseLeads();
    void AFontThatFitsIsKept();
    void TheMainTemplateFitsTheRoom_data();
    void TheMainTemplateFitsTheRoom();
    void WindowsFitThePrimaryScreen();
};

void DialogUnitsTest::BasesComeFromTheFontMetrics() {
    const QFont font = ui::DialogFont();
    const ui::CDialogUnits units(font);
    const QFontMetrics metrics(font);
    // BaseY is exactly the font's line height.
    QCOMPARE(units.BaseY(), metrics.height());
    QVERIFY(units.BaseX() * 2 >= metrics.horizontalAdvance(QChar(0x4E2D)));
    QVERIFY(units.BaseX() > 0);
    // Four horizontal units make one average character, eight vertical ones a line.
    QCOMPARE(units.X(4), units.BaseX());
    QCOMPARE(units.Y(8), units.BaseY());
    // Zero units map to zero pixels.
    QCOMPARE(units.X(0), 0);
}

void DialogUnitsTest::MapsTemplateRectanglesToPixels_data() {
    // Fixed bases (pixels of an average character, and of a line) and template rectangles
    // with the pixels they take: halves round up, and the edges are rounded rather than the
    // width and height, which may then differ by a pixel from the units of the size alone.
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("dialog");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("exact") << 8 << 16 << QRect(2, 4, 10, 6) << QRect(4, 8, 20, 12);
    QTest::newRow("nothing") << 6 << 13 << QRect(0, 0, 0, 0) << QRect(0, 0, 0, 0);
    // 3*6/4 = 4.5 gives 5 and 4*13/8 = 6.5 gives 7; the right edge 5*6/4 = 7.5 gives 8, so the
    // width is 3, and the bottom edge 8*13/8 = 13 gives a height of 6.
    QTest::newRow("halves up, not to even") << 6 << 13 << QRect(3, 4, 2, 4) << QRect(5, 7, 3, 6);
    // Left 9*6/4 = 13.5 gives 14 and right 71*6/4 = 106.5 gives 107, so the width is 93; top
    // 56*13/8 = 91 and bottom 70*13/8 = 113.75 gives 114, so the height is 23.
    QTest::newRow("ping OK button") << 6 << 13 << QRect(9, 56, 62, 14) << QRect(14, 91, 93, 23);
    // Left 73*6/4 = 109.5 gives 110 and right 134*6/4 = 201, so the width is 91, while 61*6/4 =
    // 91.5 on its own would round to 92.
    QTest::newRow("ping Cancel button, width by its edges")
        << 6 << 13 << QRect(73, 56, 61, 14) << QRect(110, 91, 91, 23);
    QTest::newRow("left of a touching pair")
        << 7 << 15 << QRect(7, 7, 13, 5) << QRect(12, 13, 23, 10);
    QTest::newRow("right of a touching pair")
        << 7 << 15 << QRect(20, 7, 13, 5) << QRect(35, 13, 23, 10);
    QTest::newRow("main window at a large font")
        << 10 << 20 << QRect(0, 0, 175, 331) << QRect(0, 0, 438, 828);
}

void DialogUnitsTest::MapsTemplateRectanglesToPixels() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, dialog);
    QFETCH(QRect, pixels);
    // The three-argument constructor takes the bases as given instead of measuring the font, so
    // these rows do not depend on installed fonts.
    const ui::CDialogUnits units(ui::DialogFont(), baseX, baseY);
    QCOMPARE(units.Rect(dialog.x(), dialog.y(), dialog.width(), dialog.height()), pixels);
}

void DialogUnitsTest::SizeTakesEachAxisFromItsBase() {
    const ui::CDialogUnits units(ui::DialogFont(), 7, 15);
    // 40*7/4 = 70 and 16*15/8 = 30.
    QCOMPARE(units.Size(40, 16), QSize(70, 30));
    // Size rounds each length on its own: 5*15/8 = 9.375 gives 9, whereas Rect(7, 7, 13, 5) rounds
    // its edges 13.125 and 22.5 to 13 and 23 and so is 10 high.
    QCOMPARE(units.Size(13, 5), QSize(23, 9));
}

void DialogUnitsTest::TouchingRectanglesStayTouching() {
    const ui::CDialogUnits units(ui::DialogFont());
    // The buttons of the ping template: 9,56 62x14 and 73,56 61x14 leave a 2-unit gap.
    const QRect ok = units.Rect(9, 56, 62, 14);
    const QRect cancel = units.Rect(73, 56, 61, 14);
    QCOMPARE(ok.left(), units.X(9));
    // right() is the last pixel inside, so the edge lies one pixel past it.
    QCOMPARE(ok.right() + 1, units.X(71));
    QCOMPARE(cancel.left(), units.X(73));
    QCOMPARE(ok.bottom() + 1, units.Y(70));
    const QRect left = units.Rect(7, 7, 13, 5);
    const QRect right = units.Rect(20, 7, 13, 5);
    // Edges shared in units stay shared in pixels, with no gap and no overlap.
    QCOMPARE(left.right() + 1, right.left());
}

void DialogUnitsTest::PlaceSetsGeometryAndObjectName() {
    const ui::CDialogUnits units(ui::DialogFont());
    QWidget parent;
    QLabel label(QStringLiteral("x"), &parent);
    // The arguments are the control id, then x, y, width and height in dialog units.
    units.Place(label, 1038, 13, 31, 116, 12);
    QCOMPARE(label.objectName(), QStringLiteral("id1038"));
    QCOMPARE(label.geometry(), units.Rect(13, 31, 116, 12));
    QLabel unnamed(&parent);
    unnamed.setObjectName(QStringLiteral("caption"));
    // An id of 0 leaves an existing object name in place.
    units.Place(unnamed, 0, 1, 2, 3, 4);
    QCOMPARE(unnamed.objectName(), QStringLiteral("caption"));
}

void DialogUnitsTest::ChineseLabelsFitTheirTemplateWidth() {
    // Labels of the templates with the width they were given there.
    const struct {
        const char* text;
        int width;
    } labels[] = {{"请输入主机名或IP地址:", 81},
                  {"请输入目标主机名或IP地址:", 98},
                  {"请输入需要解析的域名:", 84},
                  {"删除所有账号信息", 67}};
    const QFont font = ui::DialogFont();
    const ui::CDialogUnits units(font);
    const QFontMetrics metrics(font);
    for (const auto& label : labels) {
        // Each label's text, drawn in the dialog font, must be no wider than its template width in
        // pixels.
        QVERIFY2(metrics.horizontalAdvance(QString::fromUtf8(label.text)) <= units.X(label.width),
                 label.text);
    }
}

void DialogUnitsTest::ADesktopFamilyWithChineseLeads_data() {
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Noto CJK") << QStringLiteral("Noto Sans CJK SC") << true;
    QTest::newRow("WenQuanYi") << QStringLiteral("WenQuanYi Micro Hei") << true;
    QTest::newRow("Latin only") << QStringLiteral("DejaVu Sans") << false;
}

void DialogUnitsTest::ADesktopFamilyWithChineseLeads() {
    QFETCH(QString, desktop);
    QFETCH(bool, kept);
    QVERIFY2(QFontDatabase::families().contains(desktop), qPrintable(desktop + " is missing"));
    const QFont before = QApplication::font();
    // The application font is restored before any check, because a failing check returns from the
    // test and would otherwise leave later tests with this font.
    QApplication::setFont(DesktopFont(desktop, 10));
    const QFont font = ui::DialogFont();
    QApplication::setFont(before);
    const QString used = QFontInfo(font).family();
    // Whichever family is chosen must cover Simplified Chinese; a Latin-only desktop family is
    // replaced, while the 10-point size stays.
    QVERIFY2(QFontDatabase::writingSystems(used).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(used));
    QCOMPARE(used == desktop, kept);
    QCOMPARE(font.pointSizeF(), 10.0);
}

void DialogUnitsTest::AFontThatFitsIsKept() {
    const QFont font = DesktopFont(QStringLiteral("WenQuanYi Micro Hei"), 9);
    // With 4000x4000 of room, FitFont returns the font unchanged.
    QCOMPARE(ui::FitFont(font, kMainTemplate, QSize(4000, 4000), kMenuLines), font);
}

void DialogUnitsTest::TheMainTemplateFitsTheRoom_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<QSize>("room");
    // The available geometry of common laptop screens, less a title bar and a panel.
    for (const char* family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei"}) {
        for (int points : {9, 10, 11, 16}) {
            for (const QSize room : {QSize(1350, 690), QSize(1008, 520), QSize(784, 520)}) {
                QTest::addRow("%s %d pt in %dx%d", family, points, room.width(), room.height())
                    << QString::fromLatin1(family) << points << room;
            }
        }
    }
}

void DialogUnitsTest::TheMainTemplateFitsTheRoom() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(QSize, room);
    const QFont desktop = DesktopFont(family, points);
    const QFont fitted = ui::FitFont(desktop, kMainTemplate, room, kMenuLines);
    const QSize needed = Needed(fitted);
    QVERIFY2(Fits(needed, room), qPrintable(QStringLiteral("%1x%2 at %3 pt")
                                                .arg(needed.width())
                                                .arg(needed.height())
                                                .arg(fitted.pointSizeF())));
    // Fitting changes only the size, never the family.
    QCOMPARE(QFontInfo(fitted).family(), QFontInfo(desktop).family());
    if (fitted == desktop) {
        return;
    }
    // Made no smaller than needed: a point more does not fit.
    QVERIFY(fitted.pointSizeF() < points);
    // min caps the trial at the desktop's own size; for example, a fitted 9.5 from 10 points tries
    // 10, not 10.5.
    QVERIFY(
        !Fits(Needed(DesktopFont(family, std::min<qreal>(fitted.pointSizeF() + 1, points))), room));
    // Both axes shrank together, as the units of a smaller font: the window is the
    // template at that font, not the template cut or squeezed in one direction.
    const QSize natural = Needed(desktop);
    QVERIFY(needed.width() < natural.width());
    QVERIFY(needed.height() < natural.height());
}

void DialogUnitsTest::WindowsFitThePrimaryScreen() {
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QFont before = QApplication::font();
    QApplication::setFont(DesktopFont(QStringLiteral("Noto Sans CJK SC"), 11));
    // This overload must pick a font whose main window fits the primary screen's available area.
    const QFont font = ui::DialogFont(kMainTemplate, kMenuLines);
    QApplication::setFont(before);
    QVERIFY(Fits(Needed(font), available));
    // The check passes only on a screen too small for the unshrunk 11-point window, so this case
    // always exercises the shrinking.
    QVERIFY(!Fits(Needed(DesktopFont(QStringLiteral("Noto Sans CJK SC"), 11)), available));
}

} // namespace

QTEST_MAIN(DialogUnitsTest)
#include "DialogUnitsTest.moc"
