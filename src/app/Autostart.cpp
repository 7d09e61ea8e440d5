/*
 * Creates or removes the per-user XDG autostart entry, and offers a checkable menu item that
 * switches it. DesktopExecValue turns the program path into an Exec value that is quoted and
 * escaped for the desktop entry format. EntryWithExec puts that value into the application's
 * desktop entry text, SetEnabled writes the result atomically or deletes the file, and IsEnabled
 * reads the file back. The menu item holds its own copy of the CAutostart, reads the entry's state
 * again whenever a menu opens, and after a failed switch takes its check from the file and reports
 * the error.
 */
#include "app/Autostart.h"

#include "app/DesktopEntry.h"
#include "platform/system/BinaryFile.h"
#include "platform/system/Process.h"
#include "platform/system/WorkingDirectory.h"
#include "platform/text/GbkCodec.h"

#include <QAction>
#include <QMenu>
#include <cerrno>
#include <system_error>

namespace app {
namespace {

// A path holding any of these characters is wrapped in double quotes as a whole.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Inside the quotes, each of these four characters gets a backslash in front of it.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Turns an errno value into readable text through the generic error category.
std::string Why(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The application's entry with its Exec line replaced.
std::string EntryWithExec(std::string_view exec) {
    std::string entry;
    std::string_view rest = kDesktopEntry;
    // Each line is copied with a '\n' added, even a last line that had none; every line starting
    // "Exec=" is replaced. For example, "A\nExec=x" with exec "y" gives "A\nExec=y\n".
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        entry += line.starts_with("Exec=") ? "Exec=" + std::string(exec) : std::string(line);
        entry += '\n';
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return entry;
}

} // namespace

std::optional<std::string> DesktopExecValue(std::string_view program) {
    // Entries are UTF-8 text.
    if (!platform::IsValidUtf8(program)) {
        return std::nullopt;
    }
    // Quoting is decided once for the whole path. For example, "/opt/my app/vorn" holds a space,
    // so it is quoted.
    const bool quoted = program.find_first_of(kReserved) != std::string_view::npos;
    std::string argument = quoted ? "\"" : "";
    for (const char character : program) {
        // Control bytes and DEL cannot appear in an entry, so the whole path is refused.
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) {
            return std::nullopt;
        }
        if (quoted && kEscapedInQuotes.find(character) != std::string_view::npos) {
            argument += '\\';
        }
        // A lone '%' would start a field code, so it is doubled.
        argument += character == '%' ? std::string("%%") : std::string(1, character);
    }
    argument += quoted ? "\"" : "";
    // The value is a string of the format too, whose own escape is the backslash.
    std::string value;
    // This second pass also doubles the backslashes added above. For example, "/a$b" becomes
    // "\"/a\\$b\"" after the first pass, and "\"/a\\\\$b\"" here.
    for (const char character : argument) {
        value += character == '\\' ? std::string("\\\\") : std::string(1, character);
    }
    return value;
}

CAutostart::CAutostart(std::filesystem::path configHome, std::filesystem::path program)
    : m_configHome(std::move(configHome)), m_program(std::move(program)) {}

CAutostart CAutostart::ForUser() {
    return {platform::XdgBaseFolder(platform::SystemEnvironment, "XDG_CONFIG_HOME", ".config"),
            platform::ProgramPath()};
}

std::filesystem::path CAutostart::EntryPath() const {
    return m_configHome / "autostart" / "vornclient.desktop";
}

bool CAutostart::IsEnabled() const {
    std::string entry;
    if (m_configHome.empty() ||
        platform::ReadFileUpTo(EntryPath(), 65536, entry) != platform::ReadFileStatus::Ok) {
        return false;
    }
    // The key is only matched at the start of a line after the first one.
    return entry.find("\nHidden=true") == std::string::npos;
}

bool CAutostart::SetEnabled(bool enabled) {
    if (m_configHome.empty()) {
        return Fail("there is no configuration folder: set HOME or XDG_CONFIG_HOME");
    }
    const std::filesystem::path path = EntryPath();
    if (!enabled) {
        std::error_code code;
        // Removing an entry that does not exist leaves code unset, so disabling an absent entry
        // succeeds.
        std::filesystem::remove(path, code);
        return !code || Fail("cannot remove " + path.string() + ": " + code.message());
    }
    const std::optional<std::string> exec = DesktopExecValue(m_program.string());
    if (m_program.empty() || !exec) {
        return Fail("the program's path cannot be written into " + path.string());
    }
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    if (code) {
        return Fail("cannot make " + path.parent_path().string() + ": " + code.message());
    }
    // The failure reason is taken from errno just after the write fails.
    if (!platform::WriteFileAtomically(path, EntryWithExec(*exec), 0644)) {
        return Fail("cannot write " + path.string() + ": " + Why(errno));
    }
    return true;
}

// Returns false so that callers can write "return Fail(...)" or "!code || Fail(...)".
bool CAutostart::Fail(std::string why) {
    m_error = std::move(why);
    return false;
}

QAction* AddAutostartItem(std::initializer_list<QMenu*> menus, const CAutostart& autostart,
                          platform::CMessageBox& messageBox) {
    // The item's parent is the first menu, so menus must not be empty.
    auto* item = new QAction(QStringLiteral("登录时自动启动"), *menus.begin());
    item->setObjectName(QStringLiteral("autostart"));
    item->setCheckable(true);
    item->setChecked(autostart.IsEnabled());
    // The same action is added to every menu, so all of them share one check state.
    for (QMenu* menu : menus) {
        menu->addAction(item);
        // The desktop's own settings may add or remove the entry while the program runs.
        QObject::connect(menu, &QMenu::aboutToShow, item,
                         [item, autostart] { item->setChecked(autostart.IsEnabled()); });
    }
    // The CAutostart is captured by value and copied on each trigger, so Error() is read from that
    // copy. After a failure, the check is set from the file again.
    QObject::connect(item, &QAction::triggered, item, [item, autostart, &messageBox](bool on) {
        CAutostart change = autostart;
        if (!change.SetEnabled(on)) {
            item->setChecked(change.IsEnabled());
            messageBox.Inform(platform::GbkFromLiteral("无法更改登录时自动启动：") +
                              platform::Utf8ToGbkForDisplay(change.Error()));
        }
    });
    return item;
}

} // namespace app
