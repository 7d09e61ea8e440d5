/*
 * Strips the line ends from GBK text, converts it to UTF-8 for display and writes it followed by
 * exactly one newline.
 */
#include "cli/GbkOutput.h"

#include "platform/text/GbkCodec.h"
#include "platform/text/VisibleText.h"

#include <string>

namespace cli {

void PrintGbkLine(std::FILE* stream, std::string_view gbk) {
    const std::string shown = platform::GbkToUtf8ForDisplay(platform::WithoutLineEnds(gbk));
    std::fprintf(stream, "%s\n", shown.c_str());
}

} // namespace cli
