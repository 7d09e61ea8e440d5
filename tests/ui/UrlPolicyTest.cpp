/*
 * Checks the URL policy. IsOpenableUrl decides which strings may be opened, and OpenLink either
 * hands an allowed URL, possibly trimmed, to the desktop or shows one informational "No Command"
 * box instead. A CUrlRecorder catches what would have reached the desktop and a
 * CScriptedMessageBox records the boxes, so both outcomes can be compared directly.
 */
#include "ui/UrlPolicy.h"

#include "tests/support/fakes/ScriptedMessageBox.h"
#include "tests/ui/UrlRecorder.h"

#include <QApplication>
#include <QTest>

namespace {

using Kind = platform::CScriptedMessageBox::Kind;

class UrlPolicyTest : public QObject {
    Q_OBJECT

private slots:
    void Classifies_data();
    void Classifies();
    void OpensOnlyWhatThePolicyAllows_data();
    void OpensOnlyWhatThePolicyAllows();
};

void UrlPolicyTest::Classifies_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("openable");
    // The openable rows are http or https with a host (scheme in any case, with an optional port)
    // and mailto with a recipient. Other schemes, relative paths, bare host names, an empty host
    // or recipient, any space, tab or newline, and a malformed percent escape are refused.
    const struct {
        const char* name;
        const char* url;
        bool openable;
    } cases[] = {
        {"http", "http://gateway.qel.example/", true},
        {"https with path and query", "https://gateway.qel.example/faq/faq.jsp?a=1#x", true},
        {"upper-case scheme", "HTTPS://gateway.qel.example/vornclient/", true},
        {"port", "http://127.0.0.1:8080/home.do", true},
        {"mailto", "mailto:support@qel.example", true},
        {"empty", "", false},
        {"file", "file:///etc/passwd", false},
        {"javascript", "javascript:alert(1)", false},
        {"data", "data:text/html,hi", false},
        {"ftp", "ftp://files.qel.example/", false},
        {"smb", "smb://server/share", false},
        {"relative", "/announce/1.htm", false},
        {"bare word", "gateway.qel.example", false},
        {"local program", "/usr/bin/xterm", false},
        {"http without host", "http:/path", false},
        {"https with empty host", "https:///x", false},
        {"mailto without recipient", "mailto:", false},
        {"blank inside", "http://gateway.qel.example/a b", false},
        {"leading blank", " http://gateway.qel.example/", false},
        {"newline", "http://gateway.qel.example/\n", false},
        {"tab", "http://gateway.qel.example/\t", false},
        {"bad percent", "http://gateway.qel.example/%zz", false},
    };
    for (const auto& row : cases) {
        QTest::newRow(row.name) << QString::fromUtf8(row.url) << row.openable;
    }
    // A right-to-left override would make the address read as something else.
    QTest::newRow("bidi override")
        << QStringLiteral("http://gateway.qel.example/") + QChar(0x202E) + QStringLiteral("txt.exe")
        << false;
}

void UrlPolicyTest::Classifies() {
    QFETCH(QString, url);
    QFETCH(bool, openable);
    QCOMPARE(ui::IsOpenableUrl(url), openable);
}

void UrlPolicyTest::OpensOnlyWhatThePolicyAllows_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("handed"); // what the desktop gets, when not url itself
    QTest::newRow("web page") << QStringLiteral("https://gateway.qel.example/swzn/sfbf.htm") << true
                              << QString();
    QTest::newRow("web page with attach")
        << QStringLiteral("https://gateway.qel.example/?attach=1") << true << QString();
    QTest::newRow("mail") << QStringLiteral("mailto:support@qel.example") << true << QString();
    QTest::newRow("mail with subject and body")
        << QStringLiteral("mailto:support@qel.example?subject=Fee&body=Hello") << true << QString();
    // A mailto query keeps only its subject and body fields, in their original order and letter
    // case, and drops everything else. For example, "?subject=Fee&attach=/etc/passwd&body=Hi"
    // becomes "?subject=Fee&body=Hi".
    QTest::newRow("mail attaching a file")
        << QStringLiteral("mailto:support@qel.example?subject=Fee&attach=/etc/passwd&body=Hi")
        << true << QStringLiteral("mailto:support@qel.example?subject=Fee&body=Hi");
    // Keys are matched regardless of case, so Subject and BODY survive while CC, bcc, X-Mailer and
    // Attachment are dropped.
    QTest::newRow("mail with copies and other headers")
        << QStringLiteral("mailto:support@qel.example?CC=a@evil.example&Subject=Fee&"
                          "bcc=b@evil.example&X-Mailer=x&Attachment=~/.ssh/id_rsa&BODY=Hi")
        << true << QStringLiteral("mailto:support@qel.example?Subject=Fee&BODY=Hi");
    // When no field survives, the question mark goes too, and the bare mailto URL is handed over.
    QTest::newRow("mail with nothing to keep")
        << QStringLiteral("mailto:support@qel.example?attach=/etc/shadow") << true
        << QStringLiteral("mailto:support@qel.example");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false << QString();
    QTest::newRow("nothing") << QString() << false << QString();
}

void UrlPolicyTest::OpensOnlyWhatThePolicyAllows() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QFETCH(QString, handed);
    const uitest::CUrlRecorder browser;
    platform::CScriptedMessageBox messages;
    QCOMPARE(ui::OpenLink(url, messages), opened);
    if (opened) {
        // Exactly one URL is handed over per allowed call, and an allowed URL never raises a box.
        QCOMPARE(browser.Opened(), QStringList{handed.isEmpty() ? url : handed});
        QVERIFY(messages.ShownBoxes().empty());
    } else {
        QVERIFY(browser.Opened().isEmpty());
        QCOMPARE(messages.ShownBoxes().size(), std::size_t{1});
        // A refused URL, including an empty one, raises one Inform box reading "No Command" and
        // hands nothing to the desktop.
        QCOMPARE(messages.ShownBoxes()[0].kind, Kind::Inform);
        QCOMPARE(messages.ShownBoxes()[0].text, std::string("No Command"));
    }
}

} // namespace

QTEST_MAIN(UrlPolicyTest)
#include "UrlPolicyTest.moc"
