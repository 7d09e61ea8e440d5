/*
 * Exercises two clickable labels: CFontStatic, which only emits clicked, and CLinkStatic, which
 * opens a command, reports problems through the message box it is given, and recolours itself.
 * Each test builds its own CUrlRecorder and CScriptedMessageBox, so what a click would have opened
 * and which boxes were shown can be read back without starting a browser or a real dialog. Enter
 * and Leave send synthetic enter and leave events straight to the widget, so hover state changes
 * without moving the real pointer. TextColour reads the palette's WindowText as the colour the
 * label shows.
 */
#include "tests/support/fakes/ScriptedMessageBox.h"
#include "tests/ui/UrlRecorder.h"
#include "ui/FontStatic.h"
#include "ui/LinkColor.h"
#include "ui/LinkStatic.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

using ui::CLinkStatic;

void Enter(QWidget& widget) {
    // (2, 2) lies inside any widget at least three pixels square, so the event reports the pointer
    // as over the label. The global position is mapped from the same point so that all three
    // coordinates agree.
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &enter);
}

void Leave(QWidget& widget) {
    // A plain Leave event carries no position, matching what Qt itself sends when the pointer
    // leaves a widget.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

QColor TextColour(const QWidget& widget) {
    return widget.palette().color(QPalette::WindowText);
}

class StaticsTest : public QObject {
    Q_OBJECT

private slots:
    void FontStaticOnlyTellsItsOwner();
    void LinkOpensItsCommand_data();
    void LinkOpensItsCommand();
    void LinkRefusesOverlongCommand();
    void LinkColourFollowsTheMouse();
    void LinkColourStandsOutFromTheWindow_data();
    void LinkColourStandsOutFromTheWindow();
    void AlwaysLinkFollowsTheTheme();
    void LeavingALinkClearsTheUnderline();
    void DisabledLinkTakesNoClick();
    void ScreenReadersPressLinks();
};

void StaticsTest::FontStaticOnlyTellsItsOwner() {
    const uitest::CUrlRecorder browser;
    ui::CFontStatic label(QStringLiteral("删除本账号信息"));
    label.resize(120, 20);
    label.show();
    QSignalSpy clicks(&label, &ui::CFontStatic::clicked);
    // The pointing-hand cursor must already be set right after construction and show, before any
    // hover.
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    // Of the three inputs (left click, right click and Space), exactly two must emit clicked, and
    // none may reach the URL recorder, because the label tells its owner and opens nothing itself.
    QTest::mouseClick(&label, Qt::LeftButton);
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::keyClick(&label, Qt::Key_Space);
    QCOMPARE(clicks.count(), 2);
    QVERIFY(browser.Opened().isEmpty());
}

void StaticsTest::LinkOpensItsCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web page") << QStringLiteral("https://gateway.qel.example/faq/faq.jsp") << true;
    QTest::newRow("mail") << QStringLiteral("mailto:support@qel.example") << true;
    // An empty command and a file: URL are refused at click time, and each produces one "No
    // Command" box and no opened signal.
    QTest::newRow("no command") << QString() << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/shadow") << false;
}

void StaticsTest::LinkOpensItsCommand() {
    QFETCH(QString, command);
    QFETCH(bool, opened);
    const uitest::CUrlRecorder browser;
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    link.setText(QStringLiteral("2.常见问题"));
    link.resize(100, 20);
    link.show();
    // SetCommand returns true for every row, including the refused ones, so refusal happens only
    // when the link is clicked.
    QVERIFY(link.SetCommand(command));
    QSignalSpy opens(&link, &CLinkStatic::opened);
    QTest::mouseClick(&link, Qt::LeftButton);
    // The cursor is checked after the click, so neither an open nor a refusal may take the
    // pointing hand away.
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    if (opened) {
        QCOMPARE(browser.Opened(), QStringList{command});
        QCOMPARE(opens.count(), 1);
        QVERIFY(messages.ShownBoxes().empty());
    } else {
        QVERIFY(browser.Opened().isEmpty());
        QCOMPARE(opens.count(), 0);
        QCOMPARE(messages.ShownBoxes().size(), std::size_t{1});
        QCOMPARE(messages.ShownBoxes()[0].text, std::string("No Command"));
    }
}

void StaticsTest::LinkRefusesOverlongCommand() {
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    // The prefix is 28 characters long, so padding it with kMaxCommandLength - 28 letters gives a
    // command of exactly the limit, which must be kept; one letter more must be refused.
    const QString longest = QStringLiteral("https://gateway.qel.example/") +
                            QString(CLinkStatic::kMaxCommandLength - 28, QChar('a'));
    QCOMPARE(longest.size(), CLinkStatic::kMaxCommandLength);
    QVERIFY(link.SetCommand(longest));
    QCOMPARE(link.Command(), longest);
    // A refused command does not leave the previous one in place, so Command() is empty
    // afterwards.
    QVERIFY(!link.SetCommand(longest + QChar('a')));
    QVERIFY(link.Command().isEmpty());
}

void StaticsTest::LinkColourFollowsTheMouse() {
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    link.setText(QStringLiteral("1. 通知"));
    // Default colouring shows black until hovered and pure blue while hovered. GetLinkColor and
    // the palette's text colour must agree at each step, so the palette is rewritten on every
    // enter and leave.
    QCOMPARE(link.GetLinkColor(), QColor(0, 0, 0));
    QCOMPARE(TextColour(link), QColor(0, 0, 0));
    Enter(link);
    QVERIFY(link.IsHovered());
    QCOMPARE(link.GetLinkColor(), QColor(0, 0, 255));
    QCOMPARE(TextColour(link), QColor(0, 0, 255));
    Leave(link);
    QVERIFY(!link.IsHovered());
    QCOMPARE(link.GetLinkColor(), QColor(0, 0, 0));
    QCOMPARE(TextColour(link), QColor(0, 0, 0));
}

void StaticsTest::LinkColourStandsOutFromTheWindow_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("link");
    QTest::addColumn<bool>("paletteLink");
    // Each row gives a window colour, a palette link colour, and whether LinkColor must return
    // that link colour unchanged. Pure blue is kept on light grey but replaced on the dark, black
    // and grey windows, and of the two blues on the same dark window only the first is kept.
    QTest::newRow("light, pure blue") << QColor(0xef, 0xef, 0xef) << QColor(0, 0, 255) << true;
    QTest::newRow("white, pale link") << QColor(Qt::white) << QColor(0x9c, 0xc8, 0xff) << false;
    QTest::newRow("dark, pure blue") << QColor(0x2b, 0x2b, 0x2b) << QColor(0, 0, 255) << false;
    QTest::newRow("black, pure blue") << QColor(Qt::black) << QColor(0, 0, 255) << false;
    QTest::newRow("dark, theme's link")
        << QColor(0x31, 0x36, 0x3b) << QColor(0x3d, 0xae, 0xe9) << true;
    QTest::newRow("dark, theme's link too faint")
        << QColor(0x31, 0x36, 0x3b) << QColor(0x1d, 0x99, 0xf3) << false;
    QTest::newRow("mid grey") << QColor(0x76, 0x76, 0x76) << QColor(0, 0, 255) << false;
    QTest::newRow("grey near the turn") << QColor(0x75, 0x75, 0x75) << QColor(0, 0, 255) << false;
}

void StaticsTest::LinkColourStandsOutFromTheWindow() {
    QFETCH(QColor, window);
    QFETCH(QColor, link);
    QFETCH(bool, paletteLink);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Link, link);
    const QColor colour = ui::LinkColor(palette);
    // Whatever LinkColor returns must reach a contrast ratio of at least 4.5 against the window;
    // on failure, the colour's name is printed.
    QVERIFY2(ui::ContrastRatio(colour, window) >= 4.5, qPrintable(colour.name()));
    // The palette's link colour must come back exactly when the row expects it to, and otherwise a
    // replacement must come back.
    QCOMPARE(colour == link, paletteLink);
    if (!paletteLink) {
        // Still a blue: blue is the strongest channel, red and green equal.
        QCOMPARE(colour.red(), colour.green());
        QVERIFY2(colour.blue() > colour.red(), qPrintable(colour.name()));
    }
    // Pins the scale of ContrastRatio, because black on white must give 21 within 1e-6.
    QVERIFY(std::abs(ui::ContrastRatio(Qt::black, Qt::white) - 21) < 1e-6);
}

void StaticsTest::AlwaysLinkFollowsTheTheme() {
    platform::CScriptedMessageBox messages;
    QWidget window;
    // With AlwaysLink, the label takes LinkColor of the parent's palette from construction on, and
    // entering and leaving do not change it.
    CLinkStatic link(messages, &window, CLinkStatic::Colouring::AlwaysLink);
    QCOMPARE(TextColour(link), ui::LinkColor(window.palette()));
    Enter(link);
    Leave(link);
    QCOMPARE(TextColour(link), ui::LinkColor(window.palette()));
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0, 0, 255));
    // The new palette propagates from the parent, and the link recomputes its colour from it. This
    // window and pure blue match the "dark, pure blue" row, where the blue is replaced, so the
    // result is the replacement and still meets 4.5.
    window.setPalette(dark);
    QVERIFY(ui::ContrastRatio(TextColour(link), dark.color(QPalette::Window)) >= 4.5);
    QCOMPARE(TextColour(link), ui::LinkColor(dark));
}

void StaticsTest::LeavingALinkClearsTheUnderline() {
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    QFont underlined = link.font();
    underlined.setUnderline(true);
    // The underline is set by the caller before any hover, and leaving must still remove it, so
    // Leave clears the underline instead of restoring the earlier font.
    link.setFont(underlined);
    Enter(link);
    Leave(link);
    QVERIFY(!link.font().underline());
}

void StaticsTest::DisabledLinkTakesNoClick() {
    const uitest::CUrlRecorder browser;
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    link.resize(100, 20);
    link.show();
    QVERIFY(link.SetCommand(QStringLiteral("https://gateway.qel.example/")));
    // A disabled link ignores the click entirely: it opens no URL and does not even show the "No
    // Command" box.
    link.setEnabled(false);
    QTest::mouseClick(&link, Qt::LeftButton);
    QVERIFY(browser.Opened().isEmpty());
    QVERIFY(messages.ShownBoxes().empty());
}

void StaticsTest::ScreenReadersPressLinks() {
    const uitest::CUrlRecorder browser;
    platform::CScriptedMessageBox messages;
    CLinkStatic link(messages);
    link.setText(QStringLiteral("5.用户手册"));
    QVERIFY(link.SetCommand(QStringLiteral("https://gateway.qel.example/vornclient/")));
    ui::CFontStatic label(QStringLiteral("校园网公告"));
    QSignalSpy clicks(&label, &ui::CFontStatic::clicked);
    // Both widgets are cast to QLabel for the name check, so each must be a QLabel. Neither is
    // shown, yet the accessible press must still work.
    for (QWidget* widget : {static_cast<QWidget*>(&link), static_cast<QWidget*>(&label)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->text(QAccessible::Name), qobject_cast<QLabel*>(widget)->text());
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(actions != nullptr);
        // Each widget exposes exactly one action, press. For the link it opens the command and for
        // the label it emits clicked once, as the checks after the loop show.
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    QCOMPARE(browser.Opened(), QStringList{link.Command()});
    QCOMPARE(clicks.count(), 1);
    // A name given by the owner (a popup line's whole title) wins over the shown text.
    link.setAccessibleName(QStringLiteral("5.用户手册 (全文)"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&link)->text(QAccessible::Name),
             QStringLiteral("5.用户手册 (全文)"));
}

} // namespace

QTEST_MAIN(StaticsTest)
#include "StaticsTest.moc"
