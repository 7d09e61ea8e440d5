/*
 * Converts the program's own UTF-8 texts to GBK and converts GBK text back for Qt widgets.
 */
#include "app/WindowTexts.h"

#include "platform/text/GbkCodec.h"

namespace app {

std::string Gbk(std::string_view utf8) {
    return platform::GbkFromLiteral(utf8);
}

// The GBK bytes become UTF-8 first, because QString::fromStdString reads its argument as UTF-8.
QString FromGbk(std::string_view gbk) {
    return QString::fromStdString(platform::GbkToUtf8ForDisplay(gbk));
}

} // namespace app
