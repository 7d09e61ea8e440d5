#pragma once

#include <QString>

namespace platform {
class CMessageBox;
}

namespace ui {

// What a link opens: a web or mail address of limited length, handed to the desktop through
// the url policy. The popup's lines and the desktop notification's "更多" share it, so both
// open exactly what the policy lets through.
class CLinkCommand {
public:
    // A command holds at most this many characters.
    static constexpr int kMaxLength = 99;

    // Sets the command and answers true. A command longer than kMaxLength is refused: none
    // is left (a cut address would open another page) and false is answered.
    bool Set(const QString& command);
    [[nodiscard]] const QString& Text() const { return m_command; }

    // Opens the command through the url policy, or shows "No Command" with messages when
    // there is none or the policy refuses it; answers whether it was handed to the desktop.
    bool Open(platform::CMessageBox& messages) const;

private:
    QString m_command;
};

} // namespace ui
