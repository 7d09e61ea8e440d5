/*
 * Reads an accounts file, an INI-like text of [name] sections holding key = value lines, into
 * Account records whose text is converted to GBK. CAccountsParser walks the text line by line and
 * collects the current section's fields in m_current. It pushes the account when the next section
 * starts or the text ends. The first problem, recorded by Fail with its line number, stops the
 * parse, and that message replaces all results. LoadAccountsFile reads the file, parses it with a
 * fresh parser through ParseAccounts, and rewrites any error to start with the file path.
 */
#include "tools/gatewayd/AccountsFile.h"

#include "platform/text/GbkCodec.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace gatewayd {
namespace {

constexpr int kMaxConnectionLimit = 9999;
constexpr std::string_view kNone = "none";
constexpr std::string_view kDefaultBalance = "0.00";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Removes spaces and tabs from both ends only, and a line of blanks becomes empty; for example, "
// \tkey = v \t" gives "key = v".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Bytes below 0x20 and DEL count as control characters, while bytes of 0x80 and up are left alone,
// so UTF-8 multibyte text passes.
bool HoldsControlCharacter(std::string_view text) {
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Reads one file top to bottom; the first problem ends it.
class CAccountsParser {
public:
    AccountsFileResult Parse(std::string_view text) {
        // A leading UTF-8 byte-order mark is dropped, so it does not become part of the first
        // line.
        if (text.starts_with(kUtf8Bom)) {
            text.remove_prefix(kUtf8Bom.size());
        }
        while (!text.empty() && m_error.empty()) {
            const auto end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // Without a final newline, the rest of the text is the last line; a trailing CR is
            // then cut, so CRLF files parse the same way.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            ++m_lineNumber;
            ParseLine(Trim(line));
        }
        // The last section is closed only when nothing has failed, because an earlier failure has
        // already decided the result.
        if (m_error.empty()) {
            FinishAccount();
        }
        if (!m_error.empty()) {
            return {{}, m_error};
        }
        return {std::move(m_accounts), {}};
    }

private:
    void ParseLine(std::string_view line) {
        // Comments must start the trimmed line, so a '#' after a value is part of the value.
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            return;
        }
        if (line.front() == '[') {
            ParseSection(line);
            return;
        }
        // Only the first '=' splits the line, so a value may itself contain '='. A line without
        // '=' is refused before the section check, so such a line outside any section reports the
        // format error.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            Fail("expected \"key = value\" or \"[account]\"");
            return;
        }
        if (!m_inAccount) {
            Fail("a key comes before the first [account] section");
            return;
        }
        ParseEntry(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }

    void ParseSection(std::string_view line) {
        if (!line.ends_with(']')) {
            Fail("an account section must end with ']'");
            return;
        }
        // The previous account is closed before the new name is checked, so its missing password
        // is reported first, with that section's line.
        FinishAccount();
        if (!m_error.empty()) {
            return;
        }
        const std::string_view name = Trim(line.substr(1, line.size() - 2));
        if (name.empty()) {
            Fail("the account name is empty");
            return;
        }
        if (name.find('&') != std::string_view::npos) {
            Fail("the account name " + Quoted(name) +
                 " holds '&', which the client sends unencoded");
            return;
        }
        if (!CheckSendable("the account name", name)) {
            return;
        }
        // Duplicates are found by the UTF-8 name as written, and the message points to the section
        // that used the name first.
        if (const auto seen = m_firstLines.find(std::string(name)); seen != m_firstLines.end()) {
            Fail("account " + Quoted(name) + " is already defined at line " +
                 std::to_string(seen->second));
            return;
        }
        m_firstLines.emplace(std::string(name), m_lineNumber);
        m_current = Account{};
        m_current.name = ToGbk("the account name", name);
        // A section starts with balance "0.00" and an empty set of seen keys, so a key may repeat
        // across accounts but not within one.
        m_current.balance = kDefaultBalance;
        m_currentLine = m_lineNumber;
        m_seenKeys.clear();
        m_inAccount = true;
    }

    void ParseEntry(std::string_view key, std::string_view value) {
        // Keys are compared exactly as written, so a key in a different letter case is a different
        // key and is refused as unknown.
        if (!m_seenKeys.emplace(std::string(key)).second) {
            Fail(Quoted(key) + " is given twice for this account");
            return;
        }
        if (HoldsControlCharacter(value)) {
            Fail(std::string(key) + " holds a control character");
            return;
        }
        if (key == "password") {
            if (value.empty()) {
                Fail("password must not be empty");
                return;
            }
            // A password only goes through ToGbk, so unlike balance, package and time-used it is
            // not checked for spaces.
            m_current.password = ToGbk(key, value);
        } else if (key == "balance") {
            m_current.balance = SendableGbk(key, value);
        } else if (key == "package") {
            m_current.package = OptionalText(key, value);
        } else if (key == "time-used") {
            m_current.timeUsed = OptionalText(key, value);
        } else if (key == "paid-addresses") {
            m_current.paidAddresses = YesNo(key, value);
        } else if (key == "arrears-mode") {
            m_current.arrearsMode = YesNo(key, value);
        } else if (key == "connection-limit") {
            m_current.connectionLimit = Limit(key, value);
        } else {
            Fail("unknown key " + Quoted(key));
        }
    }

    void FinishAccount() {
        if (!m_inAccount) {
            return;
        }
        m_inAccount = false;
        // This error names the section's own line, not the line being read when the section
        // closes.
        if (m_current.password.empty()) {
            m_error = "line " + std::to_string(m_currentLine) + ": account has no password";
            return;
        }
        m_accounts.push_back(std::move(m_current));
    }

    std::optional<std::string> OptionalText(std::string_view key, std::string_view value) {
        if (value == kNone) {
            return std::nullopt;
        }
        return SendableGbk(key, value);
    }

    bool YesNo(std::string_view key, std::string_view value) {
        // A failure here ends the parse, so the false returned for a bad value never reaches a
        // result.
        if (value != "yes" && value != "no") {
            Fail(std::string(key) + " must be yes or no, not " + Quoted(value));
        }
        return value == "yes";
    }

    int Limit(std::string_view key, std::string_view value) {
        int limit = -1;
        // from_chars stops at the first non-digit, so "12x" leaves end short of the text and
        // fails. "-1" parses but is below 0, and "10000" is above 9999; an empty value fails as
        // well.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
            limit < 0 || limit > kMaxConnectionLimit) {
            Fail(std::string(key) + " must be a whole number from 0 to " +
                 std::to_string(kMaxConnectionLimit) + ", not " + Quoted(value));
            return 0;
        }
        return limit;
    }

    bool CheckSendable(std::string_view what, std::string_view value) {
        // The space test comes before the control-character test, so a value with both problems
        // reports the space.
        if (value.find(' ') != std::string_view::npos) {
            Fail(std::string(what) + " " + Quoted(value) +
                 " holds a space, which the answer format cannot carry");
            return false;
        }
        if (HoldsControlCharacter(value)) {
            Fail(std::string(what) + " holds a control character");
            return false;
        }
        return true;
    }

    std::string SendableGbk(std::string_view key, std::string_view value) {
        return CheckSendable(key, value) ? ToGbk(key, value) : std::string();
    }

    std::string ToGbk(std::string_view what, std::string_view value) {
        platform::ConvertedText converted = platform::Utf8ToGbk(value);
        // The converted text is still returned on failure, but the recorded error discards the
        // whole result.
        if (!converted.Ok()) {
            Fail(std::string(what) + " cannot be written in GBK: " + converted.error);
        }
        return std::move(converted.text);
    }

    // Keeps the first problem only; later ones are consequences of it.
    void Fail(const std::string& why) {
        if (m_error.empty()) {
            m_error = "line " + std::to_string(m_lineNumber) + ": " + why;
        }
    }

    std::vector<Account> m_accounts;
    std::map<std::string, int> m_firstLines; // account name (UTF-8) to its section's line
    std::set<std::string> m_seenKeys;
    Account m_current;
    // Holds the line of the current section's header, kept for the missing-password message after
    // later lines have been read.
    int m_currentLine = 0;
    // True from a section header until the next header or the end of the text; a key while it is
    // false fails.
    bool m_inAccount = false;
    int m_lineNumber = 0;
    std::string m_error;
};

} // namespace

AccountsFileResult ParseAccounts(std::string_view text) {
    return CAccountsParser().Parse(text);
}

AccountsFileResult LoadAccountsFile(const std::filesystem::path& path) {
    std::error_code ignored;
    // Binary mode keeps the bytes as stored, leaving CR handling and the byte-order mark to the
    // parser.
    std::ifstream file(path, std::ios::binary);
    // A directory is checked separately, so it is reported as unreadable instead of being parsed;
    // the error code of that check is ignored.
    if (!file || std::filesystem::is_directory(path, ignored)) {
        return {{}, path.string() + ": cannot be read"};
    }
    const std::string content{std::istreambuf_iterator<char>(file), {}};
    // An empty file yields no accounts and no error, and only a failed read is reported here.
    if (file.bad()) {
        return {{}, path.string() + ": cannot be read"};
    }
    AccountsFileResult result = ParseAccounts(content);
    if (!result.Ok()) {
        // "line N: why" becomes "FILE:N: why", the form editors jump to.
        constexpr std::string_view kLine = "line ";
        result.error = path.string() + ":" + result.error.substr(kLine.size());
    }
    return result;
}

} // namespace gatewayd
