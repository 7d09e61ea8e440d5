/*
 * Wraps each settings change: reload before it, check each step, save after it. Every failure goes
 * through Fail, which shows the reason and reloads the store from the file.
 */
#include "app/SettingsWriter.h"

#include <filesystem>
#include <string>

namespace app {
namespace {

constexpr std::string_view kEmptyDocument = "<VORNClientConfig><Style/></VORNClientConfig>";

} // namespace

void CSettingsWriter::Begin() {
    if (!m_opened) {
        return;
    }
    std::error_code error;
    // On an error, exists sets error and answers false, so an unreadable folder falls through to
    // Open.
    if (std::filesystem::exists(m_config.FilePath("config"), error)) {
        // Unreadable now: the store keeps its document and refuses to write over the file.
        [[maybe_unused]] const bool loaded = m_config.Load();
        return;
    }
    if (!m_config.Open()) {
        [[maybe_unused]] const bool emptied = m_config.LoadXml(kEmptyDocument);
    }
}

bool CSettingsWriter::Step(bool done) {
    if (!done) {
        Fail(m_config.GetLastError());
    }
    return done;
}

bool CSettingsWriter::Commit() {
    if (m_config.Save()) {
        return true;
    }
    Fail(m_config.Problem());
    return false;
}

void CSettingsWriter::Fail(std::string_view why) {
    std::string text("Error:Save settings");
    // An empty reason adds no blank line: the box shows only the title.
    if (!why.empty()) {
        text += "\n";
        text += why;
    }
    m_messageBox.Inform(text);
    [[maybe_unused]] const bool loaded = m_config.Load();
}

} // namespace app
