#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Writes text as a JSON string, quotes included. Quotes, backslashes and control characters
// are escaped, and every byte that does not start a well-formed UTF-8 character becomes
// U+FFFD, so that whatever a server sent gives valid JSON.
std::string JsonQuoted(std::string_view utf8);

// One JSON object, built member by member in the order added. Keys are the program's own
// ASCII words.
class CJsonObject {
public:
    CJsonObject& Text(std::string_view key, std::string_view utf8);
    // GBK text, such as the server's, converted to UTF-8.
    CJsonObject& Gbk(std::string_view key, std::string_view gbk);
    CJsonObject& Number(std::string_view key, long long value);
    CJsonObject& Boolean(std::string_view key, bool value);
    CJsonObject& Null(std::string_view key);
    CJsonObject& Object(std::string_view key, const CJsonObject& value);
    CJsonObject& Array(std::string_view key, const std::vector<CJsonObject>& values);

    // The object as one line of JSON text, without a line end.
    [[nodiscard]] std::string Str() const;

private:
    CJsonObject& Member(std::string_view key, std::string_view json);

    std::string m_members;
};

} // namespace cli
