#pragma once

#include "platform/system/Process.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Answers an environment variable's value, nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> SystemEnvironment(const char* name);

// An XDG base folder: the absolute value of variable, else homeRelative under $HOME; empty
// when neither gives an absolute path (a relative value counts as unset).
std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* homeRelative);

// The site's own settings folder of an installation under prefix: /etc/vornclient for /usr,
// PREFIX/etc/vornclient otherwise.
std::filesystem::path SiteFolderOf(const std::filesystem::path& prefix);

// Where vornctl and vornclient work. Run from an installation (a "share/vornclient" folder
// beside the program's "bin" folder), each user works in $XDG_DATA_HOME/vornclient, made on
// first use from the installation's files, each taken from the site folder when it is
// there; run from a build tree, they work in the current directory. Nothing is ever
// written into the installation.
class CWorkingDirectory {
public:
    explicit CWorkingDirectory(const std::filesystem::path& programDirectory = ProgramDirectory(),
                               Environment environment = SystemEnvironment);

    // The installation's shared files; empty when the program runs from a build tree.
    [[nodiscard]] const std::filesystem::path& Installation() const { return m_installation; }

    // Where the installation's files lie: its shared folder, or the program's folder in a
    // build tree.
    [[nodiscard]] std::filesystem::path InstalledFolder() const;

    // Where the site puts its own settings and certificates; empty in a build tree.
    [[nodiscard]] const std::filesystem::path& SiteFolder() const { return m_site; }

    // The settings document the installation ships: the site's, else the installation's, or
    // beside the program in a build tree.
    [[nodiscard]] std::filesystem::path InstalledConfig() const;

    // $XDG_DATA_HOME/vornclient, or $XDG_DATA_HOME/vornclient-user when that is the
    // installation itself (an install under ~/.local); empty when there is no absolute home
    // folder.
    [[nodiscard]] std::filesystem::path UserFolder() const;

    // The folder to work in: requested when not empty; in an installation the per-user
    // folder, made with its missing parents (mode 0700) and given every installed file it
    // lacks; in a build tree an empty path, the current directory. A file the user already
    // has is never replaced. False, with why in error, when the per-user folder cannot be
    // made or filled, or when the folder to work in belongs to another user (root excepted)
    // or others may write to it (group write counts only outside the user's private group).
    // A requested folder that does not exist is answered as it is.
    bool Choose(const std::filesystem::path& requested, std::filesystem::path& chosen,
                std::string& error) const;

private:
    bool Prepare(const std::filesystem::path& folder, std::string& error) const;
    [[nodiscard]] std::filesystem::path InstalledFile(const char* name) const;

    std::filesystem::path m_programDirectory;
    std::filesystem::path m_installation;
    std::filesystem::path m_site;
    Environment m_environment;
};

} // namespace platform
