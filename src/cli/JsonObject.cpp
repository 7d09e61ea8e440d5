/*
 * JsonQuoted walks the text one UTF-8 character at a time: CharacterLength checks each, one-byte
 * specials are escaped and bad bytes are replaced. CJsonObject collects members as comma-separated
 * "key":value text in m_members, and Str wraps that in braces. Nested objects and arrays are
 * turned into text when added, so a later change to them does not show in this object.
 */
#include "cli/JsonObject.h"

#include "platform/text/GbkCodec.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 character at the start of text, or 0 when its first
// byte starts none (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a cut sequence).
std::size_t CharacterLength(std::string_view text) {
    // The caller passes non-empty text only.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only lead overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        // For example, E4 B8 AD: 0x4, then 0x138, then 0x4E2D, which is at least 0x800, so the
        // length is 3.
        value = (value << 6U) | (next & 0x3FU);
    }
    // Indexed by length: the smallest value each length may encode. E0 80 80 gives 0, below 0x800,
    // so it is rejected as overlong.
    constexpr std::array<std::uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    const bool usable =
        value >= kSmallest.at(length) && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return usable ? length : 0;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default: {
        std::array<char, 8> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
        out += escaped.data();
        break;
    }
    }
}

} // namespace

std::string JsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    while (!utf8.empty()) {
        const std::size_t length = CharacterLength(utf8);
        const auto byte = static_cast<unsigned char>(utf8[0]);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so each following byte gets its own check. A cut E4 B8 at
            // the end gives two replacements.
            utf8.remove_prefix(1);
            continue;
        }
        // DEL is valid JSON, but a terminal that shows the text would act on it.
        if (length == 1 && (byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F)) {
            AppendEscaped(out, byte);
        } else {
            out += utf8.substr(0, length);
        }
        utf8.remove_prefix(length);
    }
    return out + '"';
}

CJsonObject& CJsonObject::Text(std::string_view key, std::string_view utf8) {
    return Member(key, JsonQuoted(utf8));
}

CJsonObject& CJsonObject::Gbk(std::string_view key, std::string_view gbk) {
    return Text(key, platform::GbkToUtf8ForDisplay(gbk));
}

CJsonObject& CJsonObject::Number(std::string_view key, long long value) {
    return Member(key, std::to_string(value));
}

CJsonObject& CJsonObject::Boolean(std::string_view key, bool value) {
    return Member(key, value ? "true" : "false");
}

CJsonObject& CJsonObject::Null(std::string_view key) {
    return Member(key, "null");
}

CJsonObject& CJsonObject::Object(std::string_view key, const CJsonObject& value) {
    return Member(key, value.Str());
}

CJsonObject& CJsonObject::Array(std::string_view key, const std::vector<CJsonObject>& values) {
    std::string json = "[";
    for (const CJsonObject& value : values) {
        // A size over 1 means a value already follows "[", so a comma goes before every value but
        // the first.
        json += (json.size() > 1 ? "," : "") + value.Str();
    }
    return Member(key, json + "]");
}

std::string CJsonObject::Str() const {
    return "{" + m_members + "}";
}

CJsonObject& CJsonObject::Member(std::string_view key, std::string_view json) {
    // No duplicate check: a key added twice appears twice.
    if (!m_members.empty()) {
        m_members += ',';
    }
    m_members += JsonQuoted(key);
    m_members += ':';
    m_members += json;
    return *this;
}

} // namespace cli
