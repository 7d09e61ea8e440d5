/*
 * Keeps one bounded link command and opens it through OpenLink, passing along the message box for
 * refusals.
 */
#include "ui/LinkCommand.h"

#include "ui/UrlPolicy.h"

namespace ui {

bool CLinkCommand::Set(const QString& command) {
    if (command.size() > kMaxLength) {
        m_command.clear();
        return false;
    }
    m_command = command;
    return true;
}

bool CLinkCommand::Open(platform::CMessageBox& messages) const {
    return OpenLink(m_command, messages);
}

} // namespace ui
