#pragma once

#include "platform/text/VisibleText.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Prints GBK text as one UTF-8 line; line ends already at its end are not doubled.
void PrintGbkLine(std::FILE* stream, std::string_view gbk);

// Text from outside made safe for one line of the terminal (platform/text/VisibleText.h).
using platform::Visible;

} // namespace cli
