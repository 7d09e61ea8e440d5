/*
 * Registers the announcements subcommand. It fetches the announcement feed once through the chosen
 * server and outgoing interface. It prints each record's title and URL, or with --json every
 * title, URL and body as one object.
 */
#include "cli/AnnouncementsCommand.h"

#include "announce/VORNNotification.h"
#include "cli/CommandContext.h"
#include "cli/GbkOutput.h"

#include <CLI/CLI.hpp>

namespace cli {
namespace {

// Exit status used when the fetch gives no parsed feed.
constexpr int kExitDownloadFailed = 4;

// The listing takes the popup's place: a single fetch never reaches it.
class CNoPopup : public announce::CNotificationPopup {
public:
    bool AddMessage(const announce::CVORNNotificationMessage&) override { return false; }
    bool Popup() override { return false; }
};

} // namespace

CLI::App* CAnnouncementsCommand::Register(CLI::App& parent) {
    CLI::App* command = parent.add_subcommand(
        "announcements", "Fetch the operator's announcements once and list them.");
    command->add_flag("--json", m_json, "list them as one JSON object");
    return command;
}

int CAnnouncementsCommand::Run(CCommandContext& context) {
    // A nonzero status from choosing the outgoing interface ends the command before anything is
    // fetched.
    if (const int status = context.ChooseOutgoing(); status != 0) {
        return status;
    }
    CNoPopup popup;
    announce::CVORNNotification feed(
        context.ChooseServer(), popup, announce::CVORNNotification::kPeriod,
        announce::CVORNNotification::kDownloadTimeout, {}, context.Outgoing());
    // A null result means the fetch failed, and the feed's LastError carries the reason.
    const announce::CVORNNotificationMessage* parsed = feed.Fetch();
    if (parsed == nullptr) {
        return context.Fail(kExitDownloadFailed,
                            "cannot download the announcements: " + feed.LastError());
    }
    std::vector<CJsonObject> listed;
    for (const announce::CVORNNotificationMessage& record : parsed->Records()) {
        if (m_json) {
            listed.emplace_back()
                .Gbk("title", record.Title())
                .Gbk("url", record.Url())
                .Gbk("body", record.Body());
        } else {
            // Title and URL are tab-separated, each passed through Visible before GBK printing.
            context.PrintGbk(Visible(record.Title()) + '\t' + Visible(record.Url()));
        }
    }
    if (m_json) {
        context.PrintJson(CJsonObject().Array("announcements", listed));
    }
    return 0;
}

} // namespace cli
