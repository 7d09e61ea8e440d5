#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <optional>

namespace app {

// The one way into the window's commands. One command runs at a time, with whatever boxes
// and gateway exchanges it needs; a command that comes meanwhile (a button, Enter, a menu,
// a link, the tray, a reconnect) is queued and runs right after it, in order, and none is
// dropped. A session end goes first: every modal dialog is closed as cancelled at once (and
// so is any that opens until the end has run), the running command unwinds, and the end
// runs before anything queued. UI thread only.
class CCommandGate final : public QObject {
    Q_OBJECT

public:
    using Command = std::function<void()>;

    explicit CCommandGate(QObject* parent = nullptr);
    ~CCommandGate() override;
    CCommandGate(const CCommandGate&) = delete;
    CCommandGate& operator=(const CCommandGate&) = delete;

    // Runs command now when nothing runs, otherwise queues it. Nothing after Close.
    void Submit(Command command);

    // Runs end before anything queued: now when nothing runs, else as soon as the running
    // command has returned. Modal dialogs are closed as cancelled until end has run. A
    // second end that comes before the first has run replaces it.
    void SubmitSessionEnd(Command end);

    // Drops what is queued and refuses every later command; dialogs that open from now on
    // are closed as cancelled: the program is ending.
    void Close();

    [[nodiscard]] bool IsBusy() const { return m_running; }
    [[nodiscard]] bool IsClosed() const { return m_closed; }
    [[nodiscard]] std::size_t QueuedCount() const { return m_queue.size(); }

signals:
    // A command started (true) or the last one queued has ended (false).
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunAll(Command first);
    std::optional<Command> Next();
    void StartClosingDialogs();
    void StopClosingDialogs();
    static void CloseOpenDialogs();

    std::deque<Command> m_queue;
    std::optional<Command> m_sessionEnd;
    bool m_running = false;
    bool m_closed = false;
    bool m_closingDialogs = false;
};

} // namespace app
