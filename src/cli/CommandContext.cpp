/*
 * Gives every subcommand its shared surroundings: EnterWorkdir chooses and enters the working
 * directory, Saved opens that directory's settings on first call and keeps them in m_saved, and
 * ChooseServer and ChooseOutgoing lay the global options over those settings. ChooseOutgoing
 * stores its find in m_outgoing for Outgoing to hand out later. Normal output goes to m_out and
 * failures to m_err. Fail and FailGbk answer the status they are given, so a caller can end with
 * "return Fail(...)", and a status of 0 serves for warnings.
 */
#include "cli/CommandContext.h"

#include "cli/GbkOutput.h"
#include "platform/text/GbkCodec.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cli {

int CCommandContext::EnterWorkdir() {
    std::filesystem::path workdir;
    std::string error;
    std::error_code code;
    // Checked before Choose, which may make the folder. It is true only when no --workdir was
    // given, there is an installation, and the per-user folder does not exist yet. With the
    // error_code, exists answers false instead of throwing, so a folder it cannot check counts as
    // missing.
    const bool firstUse = m_global.workdir.empty() && !m_places.Installation().empty() &&
                          !std::filesystem::exists(m_places.UserFolder(), code);
    if (!m_places.Choose(m_global.workdir, workdir, error)) {
        return Fail(kExitSettingsFailed, error);
    }
    // The advice is printed only for a folder used for the first time that still lacks ca.cer.
    if (firstUse && !std::filesystem::exists(workdir / "ca.cer", code)) {
        AdviseSiteFiles(workdir);
    }
    // An empty workdir means the current directory stays. A failed chdir is reported with the
    // errno text and exit status 64.
    if (workdir.empty() || chdir(workdir.c_str()) == 0) {
        return 0;
    }
    return Fail(kExitUsage, "cannot use the working directory \"" + workdir.string() +
                                "\": " + std::error_code(errno, std::generic_category()).message());
}

// A package ships no certificates and an example server: the first run says where a site
// puts its own, since every connect fails until it has.
void CCommandContext::AdviseSiteFiles(const std::filesystem::path& folder) const {
    const std::filesystem::path site = m_places.SiteFolder();
    std::fprintf(m_err,
                 "vornctl: made %s without ca.cer: connecting needs the site's certificates in "
                 "%s and its gateway server in the Server element of %s (see vornctl(1))\n",
                 folder.c_str(), (site / "ca.cer").c_str(), (site / "config.xml").c_str());
}

CSavedAccounts& CCommandContext::Saved() {
    if (!m_saved) {
        // Opened once. Later calls answer the same object even if opening failed, so callers check
        // IsOpen.
        m_saved.emplace(m_places.InstalledConfig());
    }
    return *m_saved;
}

gateway::GatewayServer CCommandContext::ChooseServer() {
    gateway::GatewayServer server = config::ChooseServer(Saved().ServerSettings());
    // Each part is replaced only when given: "--gateway gw" changes the host and keeps the
    // settings' TLS port.
    server.host = m_global.gatewayHost.value_or(server.host);
    server.tlsPort = m_global.gatewayPort.value_or(server.tlsPort);
    return server;
}

int CCommandContext::ChooseOutgoing() {
    // --interface wins even when the settings name another interface.
    const std::optional<std::string> name =
        m_global.interfaceName ? m_global.interfaceName : Saved().ServerSettings().interfaceName;
    if (!name) {
        return 0;
    }
    std::string error;
    m_outgoing = platform::FindOutgoingInterface(*name, error);
    // On failure m_outgoing stays empty, and the error text comes from FindOutgoingInterface.
    return m_outgoing ? 0 : Fail(kExitNoInterface, error);
}

bool CCommandContext::ToGbk(const std::string& what, const std::string& utf8, std::size_t maxLength,
                            std::string& gbk, Typed typed) const {
    platform::ConvertedText converted = platform::Utf8ToGbk(utf8);
    // For a secret, IsValidUtf8 tells bad encoding apart from a character GBK lacks, and nothing
    // more is said.
    if (!converted.Ok()) {
        // A character and its place would give part of a password away.
        const std::string why = typed == Typed::Plain ? converted.error
                                : platform::IsValidUtf8(utf8)
                                    ? "it holds a character that GBK cannot hold"
                                    : "it is not valid UTF-8";
        Fail(kExitUsage, "the " + what + " cannot be sent: " + why);
        return false;
    }
    // The limit counts GBK bytes, not characters. A Chinese character takes two GBK bytes, so a
    // limit of 16 admits eight of them.
    if (converted.text.size() > maxLength) {
        Fail(kExitUsage,
             "the " + what + " is longer than " + std::to_string(maxLength) + " bytes in GBK");
        return false;
    }
    // gbk is written only on success and left untouched on either refusal.
    gbk = std::move(converted.text);
    return true;
}

void CCommandContext::PrintGbk(std::string_view gbk) const {
    PrintGbkLine(m_out, gbk);
}

void CCommandContext::PrintRows(const std::vector<gateway::StatusRow>& rows) const {
    for (const gateway::StatusRow& row : rows) {
        PrintGbk(row.label + "\t" + Visible(row.value));
    }
}

void CCommandContext::PrintJson(const CJsonObject& json) const {
    std::fprintf(m_out, "%s\n", json.Str().c_str());
    // Flushed so that a reader on a pipe gets the object at once.
    std::fflush(m_out);
}

int CCommandContext::Fail(int status, const std::string& utf8Message) const {
    std::fprintf(m_err, "vornctl: %s\n", utf8Message.c_str());
    return status;
}

// The message may be the server's own text.
int CCommandContext::FailGbk(int status, std::string_view gbkMessage) const {
    PrintGbkLine(m_err, "vornctl: " + Visible(gbkMessage));
    return status;
}

} // namespace cli
