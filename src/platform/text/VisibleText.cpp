/*
 * Strips trailing line ends and escapes control bytes byte by byte, leaving other bytes untouched.
 */
#include "platform/text/VisibleText.h"

namespace platform {

std::string_view WithoutLineEnds(std::string_view text) {
    // Removes any run of LF and CR, e.g. "ok\r\n\n" becomes "ok"; a CR or LF before other text is
    // not removed here.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Visible(std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string visible;
    for (const char character : WithoutLineEnds(text)) {
        const auto byte = static_cast<unsigned char>(character);
        // ESC (0x1B) becomes "\x1b" and DEL (0x7F) becomes "\x7f", always as two lowercase hex
        // digits.
        if (byte < 0x20 || byte == 0x7F) {
            visible += "\\x";
            visible += kHexDigits[byte >> 4];
            visible += kHexDigits[byte & 0x0F];
        } else {
            visible += character;
        }
    }
    return visible;
}

} // namespace platform
