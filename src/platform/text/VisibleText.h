#pragma once

#include <string>
#include <string_view>

namespace platform {

// text without the line ends (LF, CR) at its end.
std::string_view WithoutLineEnds(std::string_view text);

// Text that came from outside (the server, the settings, the system's names) made safe
// for one line of a terminal or a text file: line ends at its end are dropped, and every
// other control character (line feed, tab, ESC and the like) is written as "\xHH", so that
// a value cannot start a line of its own or reach the terminal as a command. Works on GBK
// and UTF-8 alike, as no byte of their multi-byte characters is a control character.
std::string Visible(std::string_view text);

} // namespace platform
