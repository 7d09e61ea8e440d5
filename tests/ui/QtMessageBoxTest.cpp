/*
 * Drives the message box wrapper by scheduling a timer that finds the next modal box, records its
 * text, title and buttons, and presses the chosen button. AnswerNextBox must be called before the
 * blocking call, so its timer fires inside the box's own event loop.
 */
#include "ui/QtMessageBox.h"

#include "platform/text/GbkCodec.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

namespace {

struct SeenBox {
    QString text;
    QString title;
    QList<QMessageBox::StandardButton> buttons;
};

// Answers the next modal box with button once it is up, noting what it showed.
void AnswerNextBox(QMessageBox::StandardButton button, SeenBox& seen) {
    // A zero-delay timer runs on a later event loop pass, which is the modal box's loop once exec
    // has begun.
    QTimer::singleShot(0, [button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box is up yet, so the helper schedules itself again and keeps polling until one
        // appears.
        if (box == nullptr) {
            AnswerNextBox(button, seen);
            return;
        }
        seen.text = box->text();
        seen.title = box->windowTitle();
        for (QAbstractButton* shown : box->buttons()) {
            seen.buttons.append(box->standardButton(shown));
        }
        // Escape is not a button on the box, so it is sent as a key press.
        if (button == QMessageBox::Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        box->button(button)->click();
    });
}

class QtMessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void InformShowsTheGbkText();
    void QuestionsAnswerTheButton_data();
    void QuestionsAnswerTheButton();
    void WorkerQuestionsAreAskedOnTheUiThread();
};

void QtMessageBoxTest::InformShowsTheGbkText() {
    // The second argument becomes the window title of every box, as the title check shows.
    ui::CQtMessageBox messages(nullptr, QStringLiteral("Sign in to QEL"));
    SeenBox seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    messages.Inform(platform::GbkFromLiteral("成功断开所有连接"));
    QCOMPARE(seen.text, QStringLiteral("成功断开所有连接"));
    QCOMPARE(seen.title, QStringLiteral("Sign in to QEL"));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

void QtMessageBoxTest::QuestionsAnswerTheButton_data() {
    QTest::addColumn<bool>("yesNo");
    QTest::addColumn<int>("press");
    QTest::addColumn<bool>("answer");
    QTest::newRow("ok") << false << int(QMessageBox::Ok) << true;
    QTest::newRow("cancel") << false << int(QMessageBox::Cancel) << false;
    QTest::newRow("escape on ok/cancel") << false << int(QMessageBox::Escape) << false;
    QTest::newRow("yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << true << int(QMessageBox::No) << false;
    QTest::newRow("escape on yes/no") << true << int(QMessageBox::Escape) << false;
}

void QtMessageBoxTest::QuestionsAnswerTheButton() {
    QFETCH(bool, yesNo);
    QFETCH(int, press);
    QFETCH(bool, answer);
    ui::CQtMessageBox messages;
    SeenBox seen;
    AnswerNextBox(static_cast<QMessageBox::StandardButton>(press), seen);
    // The GBK bytes must come back as the Chinese text on the box.
    const std::string question = platform::GbkFromLiteral("是否断开所有连接?");
    QCOMPARE(yesNo ? messages.AskYesNo(question) : messages.AskOkCancel(question), answer);
    QCOMPARE(seen.text, QStringLiteral("是否断开所有连接?"));
    // Each question shows exactly two buttons.
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains(yesNo ? QMessageBox::Yes : QMessageBox::Ok));
}

void QtMessageBoxTest::WorkerQuestionsAreAskedOnTheUiThread() {
    ui::CQtMessageBox messages;
    SeenBox seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    bool answer = false;
    bool done = false;
    // The worker blocks in AskOkCancel, while the answering timer can only run on the UI thread,
    // so the box must be shown there.
    std::thread worker([&] {
        answer = messages.AskOkCancel("worker?");
        // Posted queued to the UI thread, so done turns true only after the worker's question has
        // returned, and QTRY_VERIFY keeps the event loop running until then.
        QMetaObject::invokeMethod(
            qApp, [&done] { done = true; }, Qt::QueuedConnection);
    });
    QTRY_VERIFY(done);
    worker.join();
    QVERIFY(answer);
    QCOMPARE(seen.text, QStringLiteral("worker?"));
}

} // namespace

QTEST_MAIN(QtMessageBoxTest)
#include "QtMessageBoxTest.moc"
