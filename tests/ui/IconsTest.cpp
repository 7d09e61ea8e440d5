#include "ui/Icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The share of pixels of image that are not fully transparent.
double CoveredShare(const QImage& image) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return static_cast<double>(covered) / (image.width() * image.height());
}

// Which of red, amber or green the pixel is, or '?' when none.
char Hue(QRgb pixel) {
    const QColor colour(pixel);
    if (qAlpha(pixel) < 200 || colour.saturation() < 120) {
        return '?';
    }
    const int hue = colour.hue();
    if (hue < 15 || hue > 345) {
        return 'r';
    }
    if (hue >= 30 && hue <= 55) {
        return 'a';
    }
    return hue >= 100 && hue <= 170 ? 'g' : '?';
}

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void EveryResourceRendersAtEverySize_data();
    void EveryResourceRendersAtEverySize();
    void UnknownIdsGiveNothing();
    void TheBuildBundlesThePictureOfEveryId();
    void BadgesAndShieldsShowTheirState_data();
    void BadgesAndShieldsShowTheirState();
    void BitmapsKeepTheirProportions();
    void ScaledScreensGetSharperPixmaps();
    void IconsFitInsideNonSquareSlots_data();
    void IconsFitInsideNonSquareSlots();
};

void IconsTest::EveryResourceRendersAtEverySize_data() {
    QTest::addColumn<int>("id");
    for (int id : resources::kResourceIds) {
        QTest::newRow(QByteArray::number(id).constData()) << id;
    }
}

void IconsTest::EveryResourceRendersAtEverySize() {
    QFETCH(int, id);
    QVERIFY(ui::HasResource(id));
    const QIcon icon = ui::ResourceIcon(id);
    QVERIFY(!icon.isNull());
    for (int side : {16, 22, 32, 48, 256}) {
        const QImage image = icon.pixmap(side, side).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        // The close mark is thin; everything else fills a good part of its square.
        QVERIFY2(CoveredShare(image) > (id == resources::IDI_CLOSE ? 0.05 : 0.3),
                 qPrintable(QStringLiteral("%1 at %2").arg(id).arg(side)));
    }
    const QPixmap pixmap = ui::ResourcePixmap(id, QSize(240, 172));
    QCOMPARE(pixmap.size(), QSize(240, 172));
}

void IconsTest::UnknownIdsGiveNothing() {
    for (int id : {0, 140, 1005, -1}) {
        QVERIFY(!ui::HasResource(id));
        QVERIFY(ui::ResourceIcon(id).isNull());
        QVERIFY(ui::ResourcePixmap(id, QSize(16, 16)).isNull());
        QVERIFY(ui::ResourcePath(id).isEmpty());
    }
    QVERIFY(ui::ResourcePixmap(resources::IDI_WARNING, QSize(0, 16)).isNull());
}

// The build takes the ids from the declarations, the list from the same header: an id left
// out of the list, or a picture bundled without an id, shows here.
void IconsTest::TheBuildBundlesThePictureOfEveryId() {
    QStringList expected;
    for (int id : resources::kResourceIds) {
        expected << QStringLiteral("%1.svg").arg(id);
    }
    QStringList bundled = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    expected.sort();
    bundled.sort();
    QCOMPARE(bundled, expected);
}

void IconsTest::BadgesAndShieldsShowTheirState_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QPoint>("spot"); // in a 64-pixel square: inside the badge or shield
    QTest::addColumn<char>("hue");
    // Badges sit at the bottom right; spots avoid the white marks drawn on them.
    QTest::newRow("152 red cross") << resources::IDI_NET_NONE << QPoint(47, 37) << 'r';
    QTest::newRow("158 yellow bar") << resources::IDI_NET_CAMPUS << QPoint(47, 38) << 'a';
    QTest::newRow("159 green tick") << resources::IDI_NET_DOMESTIC << QPoint(44, 40) << 'g';
    QTest::newRow("165 red shield") << resources::IDI_GUARD_CAMPUS << QPoint(47, 28) << 'r';
    QTest::newRow("166 green shield") << resources::IDI_GUARD_DOMESTIC << QPoint(47, 28) << 'g';
    QTest::newRow("167 red shield") << resources::IDI_GUARD_NONE << QPoint(47, 28) << 'r';
    QTest::newRow("141 amber triangle") << resources::IDI_WARNING << QPoint(20, 48) << 'a';
}

void IconsTest::BadgesAndShieldsShowTheirState() {
    QFETCH(int, id);
    QFETCH(QPoint, spot);
    QFETCH(char, hue);
    const QImage image = ui::ResourcePixmap(id, QSize(64, 64)).toImage();
    QCOMPARE(Hue(image.pixel(spot)), hue);
}

void IconsTest::BitmapsKeepTheirProportions() {
    // The popup's face drawn into a wider box is scaled to cover it and cut at top and
    // bottom, not stretched: at 300 x 140 it is scaled by 1.25 and 17.5 rows are cut above,
    // so row 26 shows row 35 of the face, below its band (rows 0 to 30).
    const QImage exact =
        ui::ResourcePixmap(resources::IDB_POPUP_BACKGROUND, QSize(240, 140)).toImage();
    const QImage wide =
        ui::ResourcePixmap(resources::IDB_POPUP_BACKGROUND, QSize(300, 140)).toImage();
    QCOMPARE(Hue(exact.pixel(120, 5)), 'a');
    QCOMPARE(Hue(exact.pixel(120, 26)), 'a');
    QCOMPARE(Hue(exact.pixel(120, 60)), '?');
    QCOMPARE(Hue(wide.pixel(150, 5)), 'a');
    QCOMPARE(Hue(wide.pixel(150, 26)), '?');
}

void IconsTest::ScaledScreensGetSharperPixmaps() {
    const QPixmap scaled = ui::ResourcePixmap(resources::IDI_NET_DOMESTIC, QSize(16, 16), 2.0);
    QCOMPARE(scaled.size(), QSize(32, 32));
    QCOMPARE(scaled.devicePixelRatio(), 2.0);
    const QPixmap fromIcon =
        ui::ResourceIcon(resources::IDI_NET_DOMESTIC).pixmap(QSize(16, 16), 2.0);
    QCOMPARE(fromIcon.size(), QSize(32, 32));
}

void IconsTest::IconsFitInsideNonSquareSlots_data() {
    QTest::addColumn<QSize>("slot");
    QTest::newRow("taller, as trayer gives") << QSize(22, 26);
    QTest::newRow("wider") << QSize(30, 22);
}

void IconsTest::IconsFitInsideNonSquareSlots() {
    QFETCH(QSize, slot);
    const QIcon icon = ui::ResourceIcon(resources::IDI_NET_DOMESTIC);
    const int side = std::min(slot.width(), slot.height());
    const QPoint offset((slot.width() - side) / 2, (slot.height() - side) / 2);
    QCOMPARE(icon.actualSize(slot), QSize(side, side));
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    const QImage square = icon.pixmap(side, side).toImage().convertToFormat(kFormat);
    // Both ways a tray draws an icon: asking for a pixmap of the slot's size, or painting
    // it into the slot.
    QImage painted(slot, kFormat);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        icon.paint(&painter, QRect(QPoint(0, 0), slot));
    }
    for (const QImage& drawn : {icon.pixmap(slot).toImage().convertToFormat(kFormat), painted}) {
        QCOMPARE(drawn.size(), slot);
        // The whole picture, centred; nothing outside it.
        QCOMPARE(drawn.copy(QRect(offset, QSize(side, side))), square);
        QCOMPARE(CoveredShare(drawn),
                 CoveredShare(square) * side * side / (slot.width() * slot.height()));
    }
}

} // namespace

QTEST_MAIN(IconsTest)
#include "IconsTest.moc"
