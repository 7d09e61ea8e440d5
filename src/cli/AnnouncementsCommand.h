#pragma once

#include "cli/Subcommand.h"

namespace cli {

// announcements: fetches the operator's announcement document once from the gateway
// server's HTTP port and lists its announcements as "title<TAB>url" lines, or with --json
// as one object: "announcements", an array of objects with "title", "url" and "body".
class CAnnouncementsCommand : public CSubcommand {
public:
    CLI::App* Register(CLI::App& parent) override;
    int Run(CCommandContext& context) override;

private:
    bool m_json = false;
};

} // namespace cli
