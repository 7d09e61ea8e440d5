/*
 * Tests the reconnect keeper against a scripted window. The Host from HostOf sends the keeper's
 * commands through the window's command gate and answers each connect attempt with the next queued
 * result code, recording whether that attempt asked to disconnect all. Each test builds a Rig,
 * which turns reconnecting on, reports a connection and a domestic reach, so a later campus reach
 * counts as a drop. The tests then drive reach changes and check the attempt list, the policy's
 * phase and the message boxes shown.
 */
#include "app/ReconnectKeeper.h"

#include "app/CommandGate.h"
#include "config/VORNXMLConfig.h"
#include "gateway/QELVORNClient.h"
#include "heartbeat/ReachState.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/ScriptedMessageBox.h"

#include <QTest>
#include <deque>
#include <memory>
#include <vector>

using heartbeat::REACH_CAMPUS;
using heartbeat::REACH_DOMESTIC;
using heartbeat::REACH_NONE;

// The keeper against a window stand-in that answers attempts from a script.
class ReconnectKeeperTest : public QObject {
    Q_OBJECT

    struct Window {
        std::deque<int> codes;      // the attempts' results, in order
        std::vector<bool> attempts; // disconnectAll of each attempt made
        app::CCommandGate gate;
    };

    static app::CReconnectKeeper::Host HostOf(Window& window) {
        return {
            [&window](std::function<void()> command) { window.gate.Submit(std::move(command)); },
            [&window](bool disconnectAll) {
                window.attempts.push_back(disconnectAll);
                // Once the script runs out, every further attempt gets RESULT_FAILED, so an
                // unplanned extra attempt fails instead of reading an empty deque.
                const int code =
                    window.codes.empty() ? gateway::RESULT_FAILED : window.codes.front();
                if (!window.codes.empty()) {
                    window.codes.pop_front();
                }
                return code;
            },
            [] { return std::string("server says no"); }};
    }

    // Settings with the switch on, a connection shown, and the domestic server answering.
    struct Rig {
        // The order matters: Load reads the Reconnect switch, Connected marks a shown connection,
        // and the domestic reach sets the baseline from which a campus reach is a drop.
        Rig() {
            QVERIFY(settings.LoadXml(
                R"(<VORNClientConfig><Style Reconnect="true"/></VORNClientConfig>)"));
            keeper.Load();
            keeper.Connected();
            keeper.ReachChanged(REACH_DOMESTIC);
        }

        config::CVORNXMLConfig settings;
        platform::CScriptedMessageBox messageBox;
        Window window;
        // Declared after settings, messageBox and window, so it is built from live members and
        // destroyed before them; the Host's lambdas hold a reference to window.
        app::CReconnectKeeper keeper{settings, messageBox, HostOf(window)};
    };

    static std::vector<std::string> Texts(const platform::CScriptedMessageBox& messageBox) {
        std::vector<std::string> texts;
        for (const platform::CScriptedMessageBox::Shown& shown : messageBox.ShownBoxes()) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    // The system bus of the whole program is a private one, on which the test is logind.
    std::unique_ptr<testsupport::CTempFolder> m_folder;
    // Members are destroyed in reverse order, so the address goes first, then the bus, then the
    // folder it lives in.
    std::unique_ptr<testsupport::CPrivateBus> m_bus;
    std::unique_ptr<testsupport::CSystemBusAddress> m_address;

private slots:
    void initTestCase() {
        m_folder = std::make_unique<testsupport::CTempFolder>();
        m_bus = std::make_unique<testsupport::CPrivateBus>(*m_folder);
        QVERIFY(m_bus->IsUp());
        m_address = std::make_unique<testsupport::CSystemBusAddress>(m_bus->Address());
    }

    void resumeFromSuspendReconnects() {
        testsupport::CFakeLogind logind;
        QVERIFY(logind.IsReady());
        Rig rig;
        rig.window.codes = {gateway::RESULT_OK};
        QVERIFY(logind.PrepareForSleep(true));
        QVERIFY(logind.PrepareForSleep(false));
        // The sleep signals travel over the bus, so the attempt comes only after events are
        // processed, hence the retrying compare.
        QTRY_COMPARE(rig.window.attempts, std::vector<bool>{false});
        QCOMPARE(rig.keeper.Policy().Trigger(), std::string("the machine resumed from suspend"));
        QCOMPARE(rig.keeper.Policy().GetPhase(), heartbeat::CReconnectPolicy::Phase::Watching);
    }

    void dropIsFollowedByOneReconnect() {
        Rig rig;
        rig.window.codes = {gateway::RESULT_OK};
        rig.keeper.ReachChanged(REACH_CAMPUS);
        QCOMPARE(rig.window.attempts, std::vector<bool>{false});
        QCOMPARE(rig.keeper.Policy().GetPhase(), heartbeat::CReconnectPolicy::Phase::Watching);
        // A campus state that goes on is no new drop.
        rig.keeper.Connected();
        rig.keeper.ReachChanged(REACH_CAMPUS);
        QCOMPARE(rig.window.attempts.size(), std::size_t{1});
        QVERIFY(Texts(rig.messageBox).empty());
    }

    void tooManyConnectionsDisconnectsAllOnce() {
        Rig rig;
        rig.window.codes = {gateway::RESULT_TOO_MANY_CONNECTIONS, gateway::RESULT_OK};
        rig.keeper.ReachChanged(REACH_CAMPUS);
        // The first attempt gets TOO_MANY_CONNECTIONS, so the keeper tries once more with
        // disconnectAll true, which gets RESULT_OK: {false, true}.
        QCOMPARE(rig.window.attempts, (std::vector<bool>{false, true}));
        QCOMPARE(rig.keeper.Policy().GetPhase(), heartbeat::CReconnectPolicy::Phase::Watching);
    }

    void aStopSaysWhyOnce() {
        Rig rig;
        rig.window.codes = {gateway::RESULT_BAD_PASSWORD};
        rig.keeper.ReachChanged(REACH_CAMPUS);
        rig.keeper.ReachChanged(REACH_DOMESTIC);
        rig.keeper.ReachChanged(REACH_CAMPUS);
        // BAD_PASSWORD stops the policy, so the later domestic-then-campus drop makes no second
        // attempt and shows no second box; the box joins the reason and the host's server text
        // with a newline.
        QCOMPARE(rig.window.attempts.size(), std::size_t{1});
        QCOMPARE(Texts(rig.messageBox),
                 std::vector<std::string>{
                     "Reconnecting stopped: the password is wrong or missing\nserver says no"});
    }

    // A drop seen while a command of the window runs is reconnected right after it, once.
    void waitsForTheRunningCommand() {
        Rig rig;
        rig.window.codes = {gateway::RESULT_OK};
        bool waited = false;
        // While the gate runs this command, the three reach changes only queue; waited records
        // that no attempt ran yet, and afterwards exactly one attempt has run and the queue is
        // empty.
        rig.window.gate.Submit([&] {
            rig.keeper.ReachChanged(REACH_CAMPUS);
            rig.keeper.ReachChanged(REACH_NONE);
            rig.keeper.ReachChanged(REACH_CAMPUS);
            waited = rig.window.attempts.empty();
        });
        QVERIFY(waited);
        QCOMPARE(rig.window.attempts, std::vector<bool>{false});
        QCOMPARE(rig.keeper.Policy().GetPhase(), heartbeat::CReconnectPolicy::Phase::Watching);
        QCOMPARE(rig.window.gate.QueuedCount(), std::size_t{0});
    }

    void offOrDisconnectedItDoesNothing() {
        Rig rig;
        // After Disconnected a drop makes no attempt; the second keeper's Style element has no
        // Reconnect attribute, which loads as off.
        rig.keeper.Disconnected();
        rig.keeper.ReachChanged(REACH_CAMPUS);
        QVERIFY(rig.window.attempts.empty());

        config::CVORNXMLConfig off;
        QVERIFY(off.LoadXml("<VORNClientConfig><Style/></VORNClientConfig>"));
        platform::CScriptedMessageBox messageBox;
        Window window;
        app::CReconnectKeeper keeper(off, messageBox, HostOf(window));
        keeper.Load();
        QVERIFY(!keeper.IsEnabled());
        keeper.Connected();
        keeper.ReachChanged(REACH_DOMESTIC);
        keeper.ReachChanged(REACH_CAMPUS);
        QVERIFY(window.attempts.empty());
    }
};

QTEST_GUILESS_MAIN(ReconnectKeeperTest)
#include "ReconnectKeeperTest.moc"
