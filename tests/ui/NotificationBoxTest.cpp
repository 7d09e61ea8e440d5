/*
 * Checks the announcement popup through its public calls, with a clock the test moves by hand and
 * animations cut to nothing. Each test builds a Fixture, fills lines with AddMessage, shows them
 * with Popup, and calls Settle so the window work those calls queued runs before any widget is
 * read. Auto-hide is driven by raising fixture.now, calling CheckAutoHide and reading PendingCheck
 * for the time left. Controls are found by id: 1047 is the close mark, 1047 plus n is line n, and
 * 1046 opens the gateway's own address.
 */
#include "announce/VORNNotificationMessage.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/fakes/ScriptedMessageBox.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/UrlRecorder.h"
#include "ui/LinkStatic.h"
#include "ui/VORNNotificationBox.h"
#include "ui/WindowPlatform.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using announce::CVORNNotificationMessage;
using ui::CVORNNotificationBox;

// The title is a UTF-8 literal turned into GBK, so each test also checks that the popup decodes it
// back, as the expected "1. 停电通知" texts show.
CVORNNotificationMessage Message(const char* title,
                                 const char* url = "http://gateway.qel.example/n/1.htm") {
    return {platform::GbkFromLiteral(title), "body", url};
}

// A popup on a clock the test sets, with animations that end at once.
struct Fixture {
    // The popup reads this through the lambda as whole seconds: raising it by 3 takes PendingCheck
    // from 7000 ms to 4000 ms.
    std::int64_t now = 1000;
    // Records every box the popup shows, so a test can tell a refused link from one that opened
    // silently.
    platform::CScriptedMessageBox messages;
    // Declared after messages, so it is destroyed first and never outlives the box it was handed.
    std::unique_ptr<CVORNNotificationBox> popup;

    Fixture() {
        // The lambda captures this, so the popup reads the clock of the fixture that built it; a
        // copied or moved Fixture would leave it reading the old one.
        popup = std::make_unique<CVORNNotificationBox>("gateway.qel.example", messages,
                                                       [this] { return now; });
        // The second time is the fade: tests that need a fade still running set it to 60000 ms.
        popup->SetAnimationTimes(0ms, 0ms);
    }

    ui::CLinkStatic* Line(int number) const {
        return qobject_cast<ui::CLinkStatic*>(uitest::Control(*popup, 1047 + number));
    }

    // Lets the window work that the feed's calls handed over run.
    void Settle() const { QCoreApplication::processEvents(); }

    // A failing QVERIFY here returns only from ShowWith; the failure is still recorded and the
    // test goes on.
    void ShowWith(int lines) {
        for (int line = 1; line <= lines; ++line) {
            QVERIFY(popup->AddMessage(Message("通知")));
        }
        QVERIFY(popup->Popup());
        Settle();
        QVERIFY(popup->isVisible());
    }
};

// sendEvent delivers at once, so the widget counts the cursor as inside without any real mouse
// moving.
void Enter(QWidget& widget) {
    const QPointF inside(3, 3);
    QEnterEvent enter(inside, inside, widget.mapToGlobal(inside));
    QCoreApplication::sendEvent(&widget, &enter);
}

void Leave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

class NotificationBoxTest : public QObject {
    Q_OBJECT

private slots:
    void NumbersTheLinesInOrder();
    void PopupNeedsALineAndShowsOnce();
    void SlidesToTheBottomRightOfTheWorkArea();
    void HidesSevenSecondsAfterSlidingIn();
    void StaysWhileTheCursorIsOnIt();
    void CloseHidesAtOnceAndLeavesTheNextPopupAlone();
    void FadesInItsOwnColoursTakingNoClicks();
    void FadesWithoutTranslucencyWhereThePlatformHasNone();
    void CloseMarkSitsOnTheBand();
    void FeedThreadNeverWaitsForTheWindow();
    void CutsALongTitleWithAnEllipsis();
    void LinesOpenThroughTheUrlPolicy_data();
    void LinesOpenThroughTheUrlPolicy();
    void EveryShownControlHasAnAccessibleName();
};

// Four lines is the most the popup holds: the fourth AddMessage succeeds and the fifth returns
// false. Unfilled lines stay empty and disabled.
void NotificationBoxTest::NumbersTheLinesInOrder() {
    Fixture fixture;
    QVERIFY(fixture.popup->AddMessage(Message("停电通知")));
    QVERIFY(fixture.popup->AddMessage(Message("网络维护")));
    QVERIFY(fixture.popup->AddMessage(Message("Fee")));
    fixture.Settle();
    QCOMPARE(fixture.Line(1)->text(), QStringLiteral("1. 停电通知"));
    QCOMPARE(fixture.Line(2)->text(), QStringLiteral("2. 网络维护"));
    QCOMPARE(fixture.Line(3)->text(), QStringLiteral("3. Fee"));
    QVERIFY(fixture.Line(1)->isEnabled());
    QVERIFY(fixture.Line(4)->text().isEmpty());
    QVERIFY(!fixture.Line(4)->isEnabled());
    QVERIFY(fixture.popup->AddMessage(Message("Four")));
    QVERIFY(!fixture.popup->AddMessage(Message("Five")));
    fixture.Settle();
    QCOMPARE(fixture.Line(4)->text(), QStringLiteral("4. Four"));
}

// Popup fails with no lines, and again while already showing, so a second fetch cannot show it
// twice.
void NotificationBoxTest::PopupNeedsALineAndShowsOnce() {
    Fixture fixture;
    QVERIFY(!fixture.popup->Popup());
    fixture.Settle();
    QVERIFY(!fixture.popup->isVisible());
    QVERIFY(!fixture.popup->IsShowing());
    fixture.ShowWith(1);
    QVERIFY(fixture.popup->IsShowing());
    QVERIFY(!fixture.popup->Popup());
    // While showing, new announcements wait for the next fetch.
    QVERIFY(!fixture.popup->AddMessage(Message("late")));
    fixture.Settle();
    QVERIFY(fixture.Line(2)->text().isEmpty());
}

// The frame's bottom-right plus one pixel lands two pixels inside the work area. For a 1920 by
// 1040 area at the origin, corner is (1918, 1038), the frame ends at (1917, 1037), and two columns
// and rows stay free. QTRY lets the slide finish.
void NotificationBoxTest::SlidesToTheBottomRightOfTheWorkArea() {
    Fixture fixture;
    fixture.ShowWith(2);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint corner(area.x() + area.width() - 2, area.y() + area.height() - 2);
    QTRY_COMPARE(fixture.popup->frameGeometry().bottomRight() + QPoint(1, 1), corner);
    // The size is 160 by 86 dialog units in the dialog font, not fixed pixels.
    QCOMPARE(fixture.popup->size(), ui::CDialogUnits(ui::DialogFont(QSize(160, 86))).Size(160, 86));
}

// Shown at 1000, the popup reports 7000 ms; at 1003 it reports 4000 ms and stays; at 1007 it
// hides, clears and disables every line, and PendingCheck gives -1 ms for no check pending.
void NotificationBoxTest::HidesSevenSecondsAfterSlidingIn() {
    Fixture fixture;
    fixture.ShowWith(3);
    QCOMPARE(fixture.popup->PendingCheck(), 7000ms);
    fixture.now += 3;
    fixture.popup->CheckAutoHide();
    QCOMPARE(fixture.popup->PendingCheck(), 4000ms);
    QVERIFY(fixture.popup->IsShowing());
    fixture.now += 4;
    fixture.popup->CheckAutoHide();
    QTRY_VERIFY(!fixture.popup->isVisible());
    QVERIFY(!fixture.popup->IsShowing());
    QVERIFY(fixture.Line(1)->text().isEmpty());
    QVERIFY(!fixture.Line(1)->isEnabled());
    QCOMPARE(fixture.popup->PendingCheck(), -1ms);
    // Hidden and empty again: the next fetch fills it from line 1.
    QVERIFY(fixture.popup->AddMessage(Message("again")));
    fixture.Settle();
    QCOMPARE(fixture.Line(1)->text(), QStringLiteral("1. again"));
}

// While the cursor is on it, a check 100 seconds on does not hide it and schedules the next check
// 6000 ms away. Leaving restarts the full seven seconds, so at 1105 there are 2000 ms left and at
// 1106 it hides.
void NotificationBoxTest::StaysWhileTheCursorIsOnIt() {
    Fixture fixture;
    fixture.ShowWith(1);
    Enter(*fixture.popup);
    fixture.now += 100;
    fixture.popup->CheckAutoHide();
    QCOMPARE(fixture.popup->PendingCheck(), 6000ms);
    QVERIFY(fixture.popup->isVisible());
    Leave(*fixture.popup); // at 1100: the delay starts again
    fixture.now += 5;
    fixture.popup->CheckAutoHide();
    QCOMPARE(fixture.popup->PendingCheck(), 2000ms);
    QVERIFY(fixture.popup->isVisible());
    fixture.now += 1;
    fixture.popup->CheckAutoHide();
    QTRY_VERIFY(!fixture.popup->isVisible());
}

// With a 60-second fade set, a click on the close mark still hides at once and drops all pending
// checks. The next popup, shown at 2000, counts its own seven seconds: at 2003 it has 4000 ms
// left.
void NotificationBoxTest::CloseHidesAtOnceAndLeavesTheNextPopupAlone() {
    Fixture fixture;
    fixture.popup->SetAnimationTimes(0ms, 60000ms); // a fade would still be running
    fixture.ShowWith(2);
    QTest::mouseClick(uitest::Control(*fixture.popup, 1047), Qt::LeftButton);
    QVERIFY(!fixture.popup->isVisible());
    QVERIFY(!fixture.popup->IsShowing());
    QVERIFY(fixture.Line(1)->text().isEmpty());
    QCOMPARE(fixture.popup->PendingCheck(), -1ms);
    fixture.now = 2000;
    fixture.ShowWith(1);
    fixture.now = 2003;
    fixture.popup->CheckAutoHide();
    QVERIFY(fixture.popup->isVisible());
    QCOMPARE(fixture.popup->PendingCheck(), 4000ms);
}

// Fading keeps the popup and its lines enabled, so the grabbed line must match the picture taken
// before. Clicks go to the QWindow at each control's centre, the path a desktop click takes,
// rather than straight to the widget. No link opens, no box shows, and IsShowing stays true.
void NotificationBoxTest::FadesInItsOwnColoursTakingNoClicks() {
    const uitest::CUrlRecorder browser;
    Fixture fixture;
    fixture.popup->SetAnimationTimes(0ms, 60000ms);
    fixture.ShowWith(1);
    const QImage before = fixture.Line(1)->grab().toImage();
    fixture.now += 7;
    fixture.popup->CheckAutoHide();
    QVERIFY(fixture.popup->isVisible());
    // The texts keep their colours while the popup fades...
    QVERIFY(fixture.popup->isEnabled());
    QVERIFY(fixture.Line(1)->isEnabled());
    QCOMPARE(fixture.Line(1)->grab().toImage(), before);
    // ...but nothing on it takes a click any more: clicks reach the window as the
    // desktop delivers them, and from there no control.
    QWindow* window = fixture.popup->windowHandle();
    QVERIFY(window != nullptr);
    const auto clickOn = [&](const QWidget* control) {
        QTest::mouseClick(window, Qt::LeftButton, {}, control->geometry().center());
    };
    clickOn(fixture.Line(1));
    clickOn(uitest::Control(*fixture.popup, 1046));
    clickOn(uitest::Control(*fixture.popup, 1047));
    QVERIFY(browser.Opened().isEmpty());
    QVERIFY(fixture.messages.ShownBoxes().empty());
    QVERIFY(fixture.popup->IsShowing());
    // Once it has gone, the next popup takes clicks again.
    fixture.popup->SetAnimationTimes(0ms, 0ms);
    QTest::mouseClick(uitest::Control(*fixture.popup, 1047), Qt::LeftButton);
    QVERIFY(!fixture.popup->IsShowing());
    fixture.ShowWith(1);
    clickOn(fixture.Line(1));
    QCOMPARE(browser.Opened().size(), 1);
}

// Offscreen, like Wayland, has no translucent windows: Qt would warn on every step of the
// fade. The popup keeps the fade's time, opaque, and then goes.
void NotificationBoxTest::FadesWithoutTranslucencyWhereThePlatformHasNone() {
    // failOnWarning fails the test on any Qt warning mentioning opacity. With the fade set to 200
    // ms, the popup stays visible and opaque for that time, then hides with windowOpacity still
    // 1.0.
    QVERIFY(!ui::PlatformFadesWindows());
    QTest::failOnWarning(QRegularExpression(QStringLiteral("opacity")));
    Fixture fixture;
    fixture.popup->SetAnimationTimes(0ms, 200ms);
    fixture.ShowWith(2);
    fixture.now += 7;
    fixture.popup->CheckAutoHide();
    QVERIFY(fixture.popup->isVisible());
    QVERIFY(fixture.popup->IsShowing());
    QTRY_VERIFY(!fixture.popup->IsShowing());
    QVERIFY(!fixture.popup->isVisible());
    QCOMPARE(fixture.popup->windowOpacity(), 1.0);
}

// The band's height comes from the face's proportions. At a height of 140, band is 30, and top
// plus bottom plus one, twice the mark's centre, must be within one pixel of 30. The gap on the
// right must match the gap above.
void NotificationBoxTest::CloseMarkSitsOnTheBand() {
    Fixture fixture;
    fixture.ShowWith(1);
    auto* close = qobject_cast<QAbstractButton*>(uitest::Control(*fixture.popup, 1047));
    QVERIFY(close != nullptr);
    const QRect mark = close->geometry();
    // The band is the face's top 30 of 140 rows; the mark is centred on it at its right end.
    const int band = fixture.popup->height() * 30 / 140;
    QVERIFY(fixture.popup->rect().contains(mark));
    QVERIFY2(mark.bottom() < band, qPrintable(QString::number(mark.bottom())));
    QVERIFY(std::abs((mark.top() + mark.bottom() + 1) - band) <= 1);
    QVERIFY(std::abs((fixture.popup->width() - mark.right() - 1) - mark.top()) <= 1);
    // Hovering shades it a little, within its own square; it does not turn white.
    const QImage plain = fixture.popup->grab(mark).toImage();
    Enter(*close);
    QCOMPARE(close->geometry(), mark);
    const QImage hovered = fixture.popup->grab(mark).toImage();
    QVERIFY(hovered != plain);
    // The pixel sits above the X's strokes, so it compares the band's shade, not the mark.
    // Hovering must darken it yet keep lightness above 100.
    const QPoint corner(mark.width() / 2, 1); // above the X, on the band
    QVERIFY(QColor(hovered.pixel(corner)).lightness() < QColor(plain.pixel(corner)).lightness());
    QVERIFY(QColor(hovered.pixel(corner)).lightness() > 100);
}

// The thread is joined before the UI thread handles any event. If AddMessage or Popup waited for
// the window, join would never return. Only QTRY's event processing then makes the popup visible.
void NotificationBoxTest::FeedThreadNeverWaitsForTheWindow() {
    Fixture fixture;
    bool added = false;
    bool shown = false;
    // The UI thread handles no events until the feed's calls have returned.
    std::thread feed([&] {
        added = fixture.popup->AddMessage(Message("从工作线程"));
        shown = fixture.popup->Popup();
    });
    feed.join();
    QVERIFY(added);
    QVERIFY(shown);
    QVERIFY(!fixture.popup->isVisible());
    QTRY_VERIFY(fixture.popup->isVisible());
    QCOMPARE(fixture.Line(1)->text(), QStringLiteral("1. 从工作线程"));
}

void NotificationBoxTest::CutsALongTitleWithAnEllipsis() {
    Fixture fixture;
    const QString title =
        QStringLiteral("关于校园网出口带宽扩容期间部分时段网络访问可能出现短暂中断的通知");
    // The title goes in as UTF-8 bytes, the same form Message hands to GbkFromLiteral.
    QVERIFY(fixture.popup->AddMessage(Message(title.toUtf8().constData())));
    fixture.Settle();
    const ui::CLinkStatic* line = fixture.Line(1);
    // The shown text ends with U+2026 and fits the line's width, while the accessible name keeps
    // the whole title.
    QVERIFY(line->text().endsWith(QChar(0x2026)));
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
    QCOMPARE(line->accessibleName(), QStringLiteral("1. ") + title);
}

// Only the web address should open; the file path and the bare command are refused.
void NotificationBoxTest::LinesOpenThroughTheUrlPolicy_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web page") << "https://gateway.qel.example/announce/7.htm" << true;
    QTest::newRow("local file") << "file:///home/user/.ssh/id_rsa" << false;
    QTest::newRow("command") << "/usr/bin/gnome-terminal" << false;
}

// A refused link shows one message box instead of opening. The 1046 control opens the gateway host
// given to the popup, as an https address, whatever the line held.
void NotificationBoxTest::LinesOpenThroughTheUrlPolicy() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    const uitest::CUrlRecorder browser;
    Fixture fixture;
    QVERIFY(fixture.popup->AddMessage(Message("通知", url.toUtf8().constData())));
    QVERIFY(fixture.popup->Popup());
    fixture.Settle();
    QTest::mouseClick(fixture.Line(1), Qt::LeftButton);
    QCOMPARE(browser.Opened(), opened ? QStringList{url} : QStringList());
    QCOMPARE(fixture.messages.ShownBoxes().size(), std::size_t{opened ? 0U : 1U});
    QTest::mouseClick(uitest::Control(*fixture.popup, 1046), Qt::LeftButton);
    QCOMPARE(browser.Opened().last(), QStringLiteral("https://gateway.qel.example"));
}

void NotificationBoxTest::EveryShownControlHasAnAccessibleName() {
    Fixture fixture;
    fixture.ShowWith(2);
    // UnnamedControls lists shown controls with no accessible name; an empty list is a pass.
    QCOMPARE(uitest::UnnamedControls(*fixture.popup), QStringList());
    QCOMPARE(fixture.popup->accessibleName(), QStringLiteral("校园网公告"));
}

} // namespace

QTEST_MAIN(NotificationBoxTest)
#include "NotificationBoxTest.moc"
