#include "app/CommandGate.h"

#include "tests/app/WhenDialogOpens.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

// The gate alone, with real modal dialogs offscreen.
class CommandGateTest : public QObject {
    Q_OBJECT

    // Runs a modal dialog to its end; answers its result.
    static int RunDialog() {
        QDialog dialog;
        return dialog.exec();
    }

private slots:
    // Commands that come while one runs wait, in order, and run right after it.
    void commandsQueueInOrder() {
        app::CCommandGate gate;
        QSignalSpy busy(&gate, &app::CCommandGate::busyChanged);
        std::string ran;
        gate.Submit([&] {
            gate.Submit([&] { ran += 'b'; });
            gate.Submit([&] {
                ran += 'c';
                gate.Submit([&] { ran += 'd'; });
            });
            QVERIFY(gate.IsBusy());
            ran += 'a';
        });
        QCOMPARE(ran, std::string("abcd"));
        QVERIFY(!gate.IsBusy());
        QCOMPARE(busy.count(), 2);
        gate.Submit([&] { ran += 'e'; });
        QCOMPARE(ran, std::string("abcde"));
    }

    // A session end that comes while a command waits in a dialog closes the dialog as
    // cancelled, and so the one the command opens next; it runs before what was queued.
    void sessionEndClosesDialogsAndGoesFirst() {
        app::CCommandGate gate;
        std::string ran;
        int firstAnswer = -1;
        int secondAnswer = -1;
        apptest::WhenDialogOpens(gate, [&] {
            gate.Submit([&] { ran += 'q'; });
            gate.SubmitSessionEnd([&] { ran += 'E'; });
        });
        gate.Submit([&] {
            firstAnswer = RunDialog();
            secondAnswer = RunDialog();
            ran += 'c';
        });
        QCOMPARE(firstAnswer, int(QDialog::Rejected));
        QCOMPARE(secondAnswer, int(QDialog::Rejected));
        QCOMPARE(ran, std::string("cEq"));
        // Once the end has run, dialogs are left alone again.
        apptest::WhenDialogOpens(
            gate, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
        int laterAnswer = -1;
        gate.Submit([&] { laterAnswer = RunDialog(); });
        QCOMPARE(laterAnswer, int(QDialog::Accepted));
    }

    // With nothing running the end runs at once, closing a dialog shown outside any command.
    void sessionEndWhileIdleRunsAtOnce() {
        app::CCommandGate gate;
        bool ended = false;
        apptest::WhenDialogOpens(gate, [&] { gate.SubmitSessionEnd([&] { ended = true; }); });
        QCOMPARE(RunDialog(), int(QDialog::Rejected));
        QVERIFY(ended);
    }

    // A closed gate drops what waits and refuses what comes.
    void closeDropsAndRefuses() {
        app::CCommandGate gate;
        std::string ran;
        gate.Submit([&] {
            gate.Submit([&] { ran += 'q'; });
            gate.Close();
            ran += 'c';
        });
        gate.Submit([&] { ran += 'x'; });
        gate.SubmitSessionEnd([&] { ran += 'E'; });
        QCOMPARE(ran, std::string("c"));
        QVERIFY(gate.IsClosed());
    }
};

QTEST_MAIN(CommandGateTest)
#include "CommandGateTest.moc"
