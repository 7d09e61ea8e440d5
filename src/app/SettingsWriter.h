#pragma once

#include "config/VORNXMLSecureConfig.h"
#include "platform/system/MessageBox.h"

namespace app {

// How the window changes its settings. Each change starts from what the folder holds at
// that moment: another program may have changed "config" since the window read it, or the
// user may have moved it away to start afresh. A change that cannot be made or saved is
// told, and the store goes back to what the file holds, so the window never shows a
// change that is not on disk.
class CSettingsWriter {
public:
    // config and messageBox must outlive the writer.
    CSettingsWriter(config::CVORNXMLSecureConfig& config, platform::CMessageBox& messageBox)
        : m_config(config), m_messageBox(messageBox) {}

    // Whether "config" was read at the start; only then is it written.
    void SetOpened(bool opened) { m_opened = opened; }
    [[nodiscard]] bool Opened() const { return m_opened; }

    // Before a change: reads "config" as it is now. One that is gone counts as a change made
    // outside: the change starts from "config.xml", or from an empty document. Nothing when
    // "config" was not read at the start.
    void Begin();

    // A step of the change (AddUser, DeleteUser...) answered done; when not, says why and
    // goes back to the file. Answers done.
    [[nodiscard]] bool Step(bool done);

    // Saves; when that fails, says why and goes back to what the file holds. True when saved.
    [[nodiscard]] bool Commit();

private:
    void Fail(std::string_view why);

    config::CVORNXMLSecureConfig& m_config;
    platform::CMessageBox& m_messageBox;
    bool m_opened = false;
};

} // namespace app
