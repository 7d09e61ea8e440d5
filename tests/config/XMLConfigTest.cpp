/*
 * Tests CVORNXMLConfig, the store of the client's GBK configuration document, through its public
 * calls. Each parameterised suite loads a small document with LoadXml, makes one kind of call, and
 * compares the answer, the filled records, or the whole saved text. Saved text is compared with
 * the expected document after it too has passed through a load and a save. The later tests cover
 * errno-based error texts and refused documents that leave the old one in place. They also cover
 * declared and byte-order-mark encodings, byte-exact saving, the store with no document, and the
 * file on disk with its permissions.
 */
#include "config/VORNXMLConfig.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using config::CVORNXMLConfig;

// "张三" and "密码" in GBK.
constexpr std::string_view kGbkName = "\xD5\xC5\xC8\xFD";
constexpr std::string_view kGbkPassword = "\xC3\xDC\xC2\xEB";

// Wraps inner in the root element, so rows only write the children.
std::string Doc(std::string_view inner) {
    return "<VORNClientConfig>" + std::string(inner) + "</VORNClientConfig>";
}

// The text that the store gives for doc: edited documents are compared in this form.
std::string Serialised(std::string_view doc) {
    CVORNXMLConfig store;
    EXPECT_TRUE(store.LoadXml(doc)) << doc;
    std::string text;
    EXPECT_TRUE(store.GetXml(text));
    return text;
}

// Each Assign is checked with EXPECT, so a name or password too long for the record fails the test
// instead of quietly leaving an empty or stale field.
config::UserInfo User(std::string_view name, std::string_view password, bool save, int access) {
    config::UserInfo record;
    EXPECT_TRUE(record.username.Assign(name));
    EXPECT_TRUE(record.password.Assign(password));
    record.savePassword = save;
    record.access = access;
    return record;
}

// --- Reading the switches ---------------------------------------------------------------

struct SwitchCase {
    const char* name;
    const char* inner;
    bool conPrompt;
    bool autoLogon;
};

void PrintTo(const SwitchCase& switchCase, std::ostream* out) {
    *out << switchCase.name;
}

class Switches : public testing::TestWithParam<SwitchCase> {};

// In these rows a present switch counts as on unless its value is exactly "false", case and blanks
// included. A missing attribute, a missing Style, or a Style that is not directly under the root
// reads as off.
TEST_P(Switches, AreOffOnlyForExactlyFalse) {
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(GetParam().inner)));
    EXPECT_EQ(store.GetConPrompt(), GetParam().conPrompt);
    EXPECT_EQ(store.GetAutoLogon(), GetParam().autoLogon);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Switches,
    testing::Values(
        SwitchCase{"false_is_off", R"(<Style ConPrompt="false" AutoLogon="false"/>)", false, false},
        SwitchCase{"true_is_on", R"(<Style ConPrompt="true" AutoLogon="true"/>)", true, true},
        SwitchCase{"capital_false_is_on", R"(<Style ConPrompt="False" AutoLogon="FALSE"/>)", true,
                   true},
        SwitchCase{"empty_is_on", R"(<Style ConPrompt="" AutoLogon=" false"/>)", true, true},
        SwitchCase{"missing_attribute_is_off", R"(<Style ConPrompt="true"/>)", true, false},
        SwitchCase{"missing_style_is_off", "<Log/>", false, false},
        SwitchCase{"style_elsewhere_is_not_read",
                   R"(<Log><Style ConPrompt="true" AutoLogon="true"/></Log>)", false, false}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

struct ReconnectCase {
    const char* name;
    const char* inner;
    bool on;
};

void PrintTo(const ReconnectCase& reconnectCase, std::ostream* out) {
    *out << reconnectCase.name;
}

class ReconnectSwitch : public testing::TestWithParam<ReconnectCase> {};

// Only "true" turns Reconnect on in these rows; a document with no Reconnect attribute, or with no
// Style, reads as off.
TEST_P(ReconnectSwitch, IsOffUnlessTheDocumentTurnsItOn) {
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(GetParam().inner)));
    EXPECT_EQ(store.GetReconnect(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReconnectSwitch,
    testing::Values(ReconnectCase{"older_document_is_off",
                                  R"(<Style ConPrompt="true" AutoLogon="true"/>)", false},
                    ReconnectCase{"true_is_on", R"(<Style Reconnect="true"/>)", true},
                    ReconnectCase{"false_is_off", R"(<Style Reconnect="false"/>)", false},
                    ReconnectCase{"missing_style_is_off", "<Log/>", false}),
    [](const testing::TestParamInfo<ReconnectCase>& info) { return info.param.name; });

// --- Edits of the document ----------------------------------------------------------------

struct EditCase {
    const char* name;
    std::string before;
    // Runs against the loaded store, and its boolean is compared with answer.
    std::function<bool(CVORNXMLConfig&)> edit;
    bool answer;
    std::string after; // the whole document after the edit
};

void PrintTo(const EditCase& editCase, std::ostream* out) {
    *out << editCase.name;
}

class Edits : public testing::TestWithParam<EditCase> {};

// The expected text goes through Serialised, so the comparison holds even if the store writes
// attributes or spacing differently from the literal.
TEST_P(Edits, ChangeTheDocumentAsExpected) {
    const EditCase& editCase = GetParam();
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(editCase.before)));
    EXPECT_EQ(editCase.edit(store), editCase.answer);
    std::string text;
    ASSERT_TRUE(store.GetXml(text));
    EXPECT_EQ(text, Serialised(Doc(editCase.after)));
}

// A switch setter has no answer; its effect on the document is what counts.
std::function<bool(CVORNXMLConfig&)> Setter(void (CVORNXMLConfig::*set)(bool), bool on) {
    // Captures the member pointer and the value, and always answers true, so every switch row
    // expects true and is judged on the document alone.
    return [set, on](CVORNXMLConfig& store) {
        (store.*set)(on);
        return true;
    };
}

// The record is captured by copy, so the lambda stays valid after the temporary built in the row
// is gone.
std::function<bool(CVORNXMLConfig&)> Adding(const config::UserInfo& record) {
    return [record](CVORNXMLConfig& store) { return store.AddUser(record); };
}

std::function<bool(CVORNXMLConfig&)> Deleting(const std::string& name) {
    return [name](CVORNXMLConfig& store) { return store.DeleteUser(name); };
}

std::function<bool(CVORNXMLConfig&)> Defaulting(const std::string& name) {
    return [name](CVORNXMLConfig& store) { return store.SetDefaultUser(name); };
}

// kBob has a Password attribute, which is how a saved password appears; kEve has none, and
// kNameless has no Username at all.
const std::string kBob = R"(<UserInfo Username="bob" Access="overall" Password="pw"/>)";
const std::string kEve = R"(<UserInfo Username="eve" Access="domestic"/>)";
const std::string kNameless = R"(<UserInfo Access="overall"/>)";
// Puts the GBK name and password bytes straight into the attribute values.
const std::string kGbkUser = R"(<UserInfo Username=")" + std::string(kGbkName) +
                             R"(" Access="overall" Password=")" + std::string(kGbkPassword) +
                             R"("/>)";

// A missing ConPrompt is not created, but Reconnect is, and a Style made for it goes before the
// existing children. AddUser appends at the end of Log; a re-save removes the old entry first, so
// the account moves last, drops Password when not saved, and access 2 becomes domestic. Searches
// for an account stop at an entry without Username, so the later account is neither replaced nor
// deleted. A delete removes only the first exact, case-sensitive match, and DeleteAllUsers keeps
// DefaultUser. An empty default answers true and changes nothing, a default over 63 bytes is
// refused, and each edit without Log fails.
INSTANTIATE_TEST_SUITE_P(
    Documents, Edits,
    testing::Values(
        EditCase{"con_prompt_off", R"(<Style ConPrompt="true" AutoLogon="true"/>)",
                 Setter(&CVORNXMLConfig::SetConPrompt, false), true,
                 R"(<Style ConPrompt="false" AutoLogon="true"/>)"},
        EditCase{"auto_logon_on", R"(<Style ConPrompt="true" AutoLogon="False"/>)",
                 Setter(&CVORNXMLConfig::SetAutoLogon, true), true,
                 R"(<Style ConPrompt="true" AutoLogon="true"/>)"},
        EditCase{"missing_switch_is_not_created", R"(<Style AutoLogon="true"/>)",
                 Setter(&CVORNXMLConfig::SetConPrompt, false), true,
                 R"(<Style AutoLogon="true"/>)"},
        EditCase{"reconnect_is_created_on", R"(<Style ConPrompt="true" AutoLogon="false"/>)",
                 Setter(&CVORNXMLConfig::SetReconnect, true), true,
                 R"(<Style ConPrompt="true" AutoLogon="false" Reconnect="true"/>)"},
        EditCase{"reconnect_off", R"(<Style Reconnect="true" ConPrompt="true"/>)",
                 Setter(&CVORNXMLConfig::SetReconnect, false), true,
                 R"(<Style Reconnect="false" ConPrompt="true"/>)"},
        EditCase{"reconnect_makes_a_missing_style", "<Log/>",
                 Setter(&CVORNXMLConfig::SetReconnect, true), true,
                 R"(<Style Reconnect="true"/><Log/>)"},
        EditCase{"add_appends_last", "<Log><DefaultUser>eve</DefaultUser>" + kEve + "</Log>",
                 Adding(User("bob", "pw", true, config::ACCESS_OVERALL)), true,
                 "<Log><DefaultUser>eve</DefaultUser>" + kEve + kBob + "</Log>"},
        EditCase{"resave_moves_last_and_drops_password", "<Log>" + kBob + kEve + "</Log>",
                 Adding(User("bob", "other", false, config::ACCESS_DOMESTIC)), true,
                 "<Log>" + kEve + R"(<UserInfo Username="bob" Access="domestic"/></Log>)"},
        EditCase{"access_other_than_one_is_domestic", "<Log/>", Adding(User("bob", "", false, 2)),
                 true, R"(<Log><UserInfo Username="bob" Access="domestic"/></Log>)"},
        EditCase{"add_gbk_account", "<Log/>",
                 Adding(User(kGbkName, kGbkPassword, true, config::ACCESS_OVERALL)), true,
                 "<Log>" + kGbkUser + "</Log>"},
        EditCase{"add_without_log_fails", "<HBSCam>c:1</HBSCam>",
                 Adding(User("bob", "pw", true, 1)), false, "<HBSCam>c:1</HBSCam>"},
        EditCase{"add_after_nameless_entry_keeps_old_account",
                 "<Log>" + kNameless + kEve + "</Log>", Adding(User("eve", "", false, 0)), true,
                 "<Log>" + kNameless + kEve + kEve + "</Log>"},
        EditCase{"delete_removes_first_match_only",
                 "<Log>" + kEve + R"(<UserInfo Username="eve" Access="overall"/></Log>)",
                 Deleting("eve"), true,
                 R"(<Log><UserInfo Username="eve" Access="overall"/></Log>)"},
        EditCase{"delete_is_case_sensitive", "<Log>" + kEve + "</Log>", Deleting("Eve"), false,
                 "<Log>" + kEve + "</Log>"},
        EditCase{"delete_with_no_accounts_fails", "<Log/>", Deleting("eve"), false, "<Log/>"},
        EditCase{"delete_stops_at_nameless_entry", "<Log>" + kNameless + kEve + "</Log>",
                 Deleting("eve"), false, "<Log>" + kNameless + kEve + "</Log>"},
        EditCase{"delete_gbk_account", "<Log>" + kGbkUser + kEve + "</Log>",
                 Deleting(std::string(kGbkName)), true, "<Log>" + kEve + "</Log>"},
        EditCase{"delete_all_keeps_default",
                 "<Log>" + kBob + "<DefaultUser>bob</DefaultUser>" + kEve + "</Log>",
                 [](CVORNXMLConfig& store) { return store.DeleteAllUsers(); }, true,
                 "<Log><DefaultUser>bob</DefaultUser></Log>"},
        EditCase{"delete_all_without_log_fails", "<HBSCam>c:1</HBSCam>",
                 [](CVORNXMLConfig& store) { return store.DeleteAllUsers(); }, false,
                 "<HBSCam>c:1</HBSCam>"},
        EditCase{"empty_default_changes_nothing", "<Log><DefaultUser>bob</DefaultUser></Log>",
                 Defaulting(""), true, "<Log><DefaultUser>bob</DefaultUser></Log>"},
        EditCase{"default_appended_last", "<Log>" + kEve + "</Log>", Defaulting("eve"), true,
                 "<Log>" + kEve + "<DefaultUser>eve</DefaultUser></Log>"},
        EditCase{"default_replaced_in_place",
                 "<Log><DefaultUser>bob</DefaultUser>" + kEve + "</Log>", Defaulting("eve"), true,
                 "<Log><DefaultUser>eve</DefaultUser>" + kEve + "</Log>"},
        EditCase{"default_without_log_fails", "<HBSCam>c:1</HBSCam>", Defaulting("eve"), false,
                 "<HBSCam>c:1</HBSCam>"},
        EditCase{"default_over_63_bytes_refused", "<Log/>", Defaulting(std::string(64, 'n')), false,
                 "<Log/>"},
        EditCase{"heartbeat_setters_unsupported",
                 "<HBSCam>c:1</HBSCam><HBSDom>d:2</HBSDom><HBSInt>i:3</HBSInt>",
                 [](CVORNXMLConfig& store) {
                     // The || stops at the first true, so the expected false also shows that all
                     // three setters ran and each refused.
                     return store.SetHBSCam("x:9") || store.SetHBSDom("x:9") ||
                            store.SetHBSInt("x:9");
                 },
                 false, "<HBSCam>c:1</HBSCam><HBSDom>d:2</HBSDom><HBSInt>i:3</HBSInt>"}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// --- Listing the accounts -----------------------------------------------------------------

struct Account {
    // Plain strings, so expectations are written as literals and compared with each record's
    // View().
    std::string username;
    std::string password;
    bool savePassword;
    int access;
};

struct ListCase {
    const char* name;
    std::string inner;
    // The number of records handed to GetUserList.
    std::size_t capacity;
    std::vector<Account> expected;
};

void PrintTo(const ListCase& listCase, std::ostream* out) {
    *out << listCase.name;
}

// Writes count accounts named u0, u1 and so on, in that order, each with overall access and no
// password.
std::string ManyUsers(int count) {
    std::string log = "<Log>";
    for (int i = 0; i < count; ++i) {
        log += R"(<UserInfo Username="u)" + std::to_string(i) + R"(" Access="overall"/>)";
    }
    return log + "</Log>";
}

// The records expected for the first count entries of ManyUsers; no Password attribute means
// savePassword is false.
std::vector<Account> FirstUsers(int count) {
    std::vector<Account> accounts;
    accounts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        accounts.push_back({"u" + std::to_string(i), "", false, config::ACCESS_OVERALL});
    }
    return accounts;
}

class UserList : public testing::TestWithParam<ListCase> {};

// The expectations show that savePassword follows the presence of a Password attribute. Access
// reads as overall only for exactly "overall"; anything else, or no Access at all, reads as
// domestic.
TEST_P(UserList, FillsRecordsInDocumentOrder) {
    const ListCase& listCase = GetParam();
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(listCase.inner)));
    // The vector's size is the capacity, so a row with more accounts than records checks that only
    // the first ones are filled.
    std::vector<config::UserInfo> records(listCase.capacity);
    // count starts at 99, so the comparison proves GetUserList overwrites it, zero included.
    std::size_t count = 99;
    ASSERT_TRUE(store.GetUserList(records, count));
    ASSERT_EQ(count, listCase.expected.size());
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].username.View(), listCase.expected[i].username);
        EXPECT_EQ(records[i].password.View(), listCase.expected[i].password);
        EXPECT_EQ(records[i].savePassword, listCase.expected[i].savePassword);
        EXPECT_EQ(records[i].access, listCase.expected[i].access);
    }
}

// 61 ASCII bytes plus the first two bytes of kGbkName give 63 bytes; kGbk64 has one more 'a',
// giving 64, so the pair tests the byte limit with a multibyte tail.
const std::string kGbk63 = std::string(61, 'a') + std::string(kGbkName.substr(0, 2));
const std::string kGbk64 = std::string(62, 'a') + std::string(kGbkName.substr(0, 2));

// An entry whose name or password is over 63 bytes, or holds a character GBK lacks, is left out
// whole rather than cut, and the entries after it still follow. A nameless entry gives an empty
// name, and a document with no Log, or a Log with no UserInfo, gives zero records.
INSTANTIATE_TEST_SUITE_P(
    Documents, UserList,
    testing::Values(
        ListCase{"attribute_order_does_not_matter",
                 R"(<Log><UserInfo Access="overall" Password="p1" Username="a"/>)"
                 R"(<UserInfo Access="domestic" Password="p2" Username="b"/></Log>)",
                 10,
                 {{"a", "p1", true, config::ACCESS_OVERALL},
                  {"b", "p2", true, config::ACCESS_DOMESTIC}}},
        ListCase{
            "other_attributes_ignored",
            R"(<Log><UserInfo Username="a" Colour="red" username="x" Access="overall"/></Log>)",
            10,
            {{"a", "", false, config::ACCESS_OVERALL}}},
        ListCase{
            "access_is_case_sensitive",
            R"(<Log><UserInfo Username="a" Access="OVERALL"/><UserInfo Username="b"/></Log>)",
            10,
            {{"a", "", false, config::ACCESS_DOMESTIC}, {"b", "", false, config::ACCESS_DOMESTIC}}},
        ListCase{"nameless_entry_gives_an_empty_name",
                 "<Log>" + kNameless + "</Log>",
                 10,
                 {{"", "", false, config::ACCESS_OVERALL}}},
        ListCase{
            "gbk_text",
            "<Log>" + kGbkUser + "</Log>",
            10,
            {{std::string(kGbkName), std::string(kGbkPassword), true, config::ACCESS_OVERALL}}},
        ListCase{"no_log", R"(<Style ConPrompt="true"/>)", 10, {}},
        ListCase{"no_accounts", "<Log><DefaultUser>a</DefaultUser></Log>", 10, {}},
        ListCase{"capacity_ten_of_twelve", ManyUsers(12), 10, FirstUsers(10)},
        ListCase{"capacity_above_count", ManyUsers(3), 10, FirstUsers(3)},
        ListCase{"texts_over_63_bytes_refused",
                 "<Log><UserInfo Username=\"" + std::string(63, 'n') + "\"/><UserInfo Username=\"" +
                     std::string(64, 'm') + "\"/><UserInfo Username=\"p\" Password=\"" +
                     std::string(64, 'p') + "\"/><UserInfo Username=\"" + kGbk64 +
                     "\"/><UserInfo Username=\"" + kGbk63 + "\"/></Log>",
                 10,
                 {{std::string(63, 'n'), "", false, config::ACCESS_DOMESTIC},
                  {kGbk63, "", false, config::ACCESS_DOMESTIC}}},
        // U+1F600 and U+00A9 have no GBK form.
        ListCase{"texts_gbk_lacks_passed_over",
                 R"(<Log><UserInfo Username="a"/><UserInfo Username="&#x1F600;"/>)"
                 R"(<UserInfo Username="b" Password="&#169;"/><UserInfo Username="c"/></Log>)",
                 10,
                 {{"a", "", false, config::ACCESS_DOMESTIC},
                  {"c", "", false, config::ACCESS_DOMESTIC}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// --- An account saved when the list is full --------------------------------------------------

struct FullListCase {
    const char* name;
    int saved;                       // accounts u0, u1, ... in the document before
    const char* added;               // the account saved
    std::vector<std::string> listed; // the first ten read afterwards
};

void PrintTo(const FullListCase& fullList, std::ostream* out) {
    *out << fullList.name;
}

class FullList : public testing::TestWithParam<FullListCase> {};

// Read back into kListedUsers records, the list always holds the account saved last. While it is
// within the first ten entries it keeps its place at the end. When it falls beyond the tenth it is
// read first, the others follow in document order, and the list stops after u8.
TEST_P(FullList, KeepsTheAccountSavedAmongThoseRead) {
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(ManyUsers(GetParam().saved))));
    ASSERT_TRUE(store.AddUser(User(GetParam().added, "", false, config::ACCESS_DOMESTIC)));
    // The records are sized by the library's own list constant, not a literal, so the test follows
    // any change to it.
    std::vector<config::UserInfo> records(config::kListedUsers);
    std::size_t count = 0;
    ASSERT_TRUE(store.GetUserList(records, count));
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < count; ++i) {
        listed.emplace_back(records[i].username.View());
    }
    EXPECT_EQ(listed, GetParam().listed);
}

// For example, ten saved plus "new" gives u0 to u9 and then "new". "new" is past the tenth entry,
// so the list reads "new" and then u0 to u8, and u9 is left off. With nine saved, all ten entries
// fit and "new" stays last.
INSTANTIATE_TEST_SUITE_P(
    Documents, FullList,
    testing::Values(FullListCase{"nine_saved_new_goes_last",
                                 9,
                                 "new",
                                 {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "new"}},
                    FullListCase{"ten_saved_new_goes_first",
                                 10,
                                 "new",
                                 {"new", "u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8"}},
                    FullListCase{"ten_saved_resaved_goes_last",
                                 10,
                                 "u3",
                                 {"u0", "u1", "u2", "u4", "u5", "u6", "u7", "u8", "u9", "u3"}},
                    FullListCase{"twelve_saved_eleventh_resaved_goes_first",
                                 12,
                                 "u10",
                                 {"u10", "u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8"}}),
    [](const testing::TestParamInfo<FullListCase>& info) { return info.param.name; });

// --- Text getters ---------------------------------------------------------------------------

using TextGetter = bool (*)(CVORNXMLConfig&, std::string&);

// Fills the buffer with "stale" before the call, so a failing getter is seen to clear it; every
// failing row expects an empty text.
template <typename Text, bool (CVORNXMLConfig::*get)(Text&)>
bool Get(CVORNXMLConfig& store, std::string& out) {
    Text text;
    text.AssignCut("stale");
    const bool answer = (store.*get)(text);
    out = text.View();
    return answer;
}

// Each constant binds one buffer type to one getter, so a row picks its getter as a plain function
// pointer.
constexpr TextGetter kDefaultUser = Get<config::UserText, &CVORNXMLConfig::GetDefaultUser>;
constexpr TextGetter kCampus = Get<config::HBSText, &CVORNXMLConfig::GetHBSCam>;
constexpr TextGetter kDomestic = Get<config::HBSText, &CVORNXMLConfig::GetHBSDom>;
constexpr TextGetter kThird = Get<config::HBSText, &CVORNXMLConfig::GetHBSInt>;

struct TextCase {
    const char* name;
    std::string inner;
    TextGetter get;
    bool answer;
    std::string text;
};

void PrintTo(const TextCase& textCase, std::ostream* out) {
    *out << textCase.name;
}

class TextGetters : public testing::TestWithParam<TextCase> {};

// On a failure the store's last error must also begin with "Fail!ErrorCode ".
TEST_P(TextGetters, CopyTheTextOrLeaveTheBufferEmpty) {
    const TextCase& textCase = GetParam();
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(textCase.inner)));
    std::string text;
    EXPECT_EQ(textCase.get(store, text), textCase.answer);
    EXPECT_EQ(text, textCase.text);
    if (!textCase.answer) {
        EXPECT_TRUE(store.GetLastError().starts_with("Fail!ErrorCode ")) << store.GetLastError();
    }
}

// 250 bytes plus ":5430" make 255 bytes, which the rows accept; the 256-byte row adds one 'h' in
// front and is refused.
const std::string kHbs255 = std::string(250, 'h') + ":5430";

// DefaultUser is read only as a direct child of a Log, and a name over 63 bytes fails. Each
// heartbeat element is read only directly under the root.
INSTANTIATE_TEST_SUITE_P(
    Documents, TextGetters,
    testing::Values(
        TextCase{"default_user", "<Log><DefaultUser>alice</DefaultUser></Log>", kDefaultUser, true,
                 "alice"},
        TextCase{"default_user_gbk",
                 "<Log><DefaultUser>" + std::string(kGbkName) + "</DefaultUser></Log>",
                 kDefaultUser, true, std::string(kGbkName)},
        TextCase{"default_user_missing", "<Log/>", kDefaultUser, false, ""},
        TextCase{"default_user_without_log", "<DefaultUser>alice</DefaultUser>", kDefaultUser,
                 false, ""},
        TextCase{"default_user_only_as_child_of_log",
                 "<Log><UserInfo><DefaultUser>alice</DefaultUser></UserInfo></Log>", kDefaultUser,
                 false, ""},
        TextCase{"default_user_over_63_bytes",
                 "<Log><DefaultUser>" + std::string(64, 'n') + "</DefaultUser></Log>", kDefaultUser,
                 false, ""},
        TextCase{"campus", "<HBSCam>10.0.0.1:5430</HBSCam>", kCampus, true, "10.0.0.1:5430"},
        TextCase{"domestic", "<HBSDom>dom.example:7</HBSDom>", kDomestic, true, "dom.example:7"},
        TextCase{"third", "<HBSInt>int.example:8</HBSInt>", kThird, true, "int.example:8"},
        TextCase{"campus_missing", "<HBSDom>dom.example:7</HBSDom>", kCampus, false, ""},
        TextCase{"campus_only_under_root", "<Log><HBSCam>c:1</HBSCam></Log>", kCampus, false, ""},
        TextCase{"campus_of_255_bytes", "<HBSCam>" + kHbs255 + "</HBSCam>", kCampus, true, kHbs255},
        TextCase{"campus_of_256_bytes", "<HBSCam>h" + kHbs255 + "</HBSCam>", kCampus, false, ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// --- Results, loading and the empty store -------------------------------------------------

TEST(CheckResult, OnlyOkPassesAndAFailureRecordsErrno) {
    // Ok passes and leaves the last error empty. Any other result fails and records
    // "Fail!ErrorCode ", the decimal errno at the time of the call, and a newline.
    CVORNXMLConfig store;
    EXPECT_TRUE(store.CheckResult(config::DocResult::Ok));
    EXPECT_EQ(store.GetLastError(), "");
    // errno is set just before each call, so the number expected in the text is known.
    errno = EACCES;
    EXPECT_FALSE(store.CheckResult(config::DocResult::NotFound));
    EXPECT_EQ(store.GetLastError(), "Fail!ErrorCode 13\n");
    errno = ENOMEM;
    EXPECT_FALSE(store.CheckResult(config::DocResult::Failed));
    EXPECT_EQ(store.GetLastError(), "Fail!ErrorCode 12\n");
}

struct BadTextCase {
    const char* name;
    std::string text;
};

void PrintTo(const BadTextCase& badText, std::ostream* out) {
    *out << badText.name;
}

class BadDocument : public testing::TestWithParam<BadTextCase> {};

// A good document is loaded first, then a bad one. The old heartbeat entry still reads back, so a
// refused load keeps the old document, and the error text starts with "Error Number:".
TEST_P(BadDocument, IsRefusedAndTheOldDocumentKept) {
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc("<HBSCam>kept:1</HBSCam>")));
    EXPECT_FALSE(store.LoadXml(GetParam().text));
    EXPECT_TRUE(store.GetLastError().starts_with("Error Number:")) << store.GetLastError();
    config::HBSText campus;
    EXPECT_TRUE(store.GetHBSCam(campus));
    EXPECT_EQ(campus.View(), "kept:1");
}

// nul_first is built with an explicit length of 20, so the string keeps its leading NUL. The text
// ends at its first NUL, so the store sees an empty document.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadDocument,
    testing::Values(BadTextCase{"empty", ""}, BadTextCase{"unclosed", "<VORNClientConfig>"},
                    BadTextCase{"two_roots", "<VORNClientConfig/><VORNClientConfig/>"},
                    BadTextCase{"text_beside_root", "junk<VORNClientConfig/>"},
                    BadTextCase{"attribute_twice",
                                R"(<VORNClientConfig><Style ConPrompt="1" ConPrompt="2"/>)"
                                "</VORNClientConfig>"},
                    BadTextCase{"not_gbk", "<VORNClientConfig>\x81</VORNClientConfig>"},
                    BadTextCase{"nul_first", std::string("\0<VORNClientConfig/>", 20)}),
    [](const testing::TestParamInfo<BadTextCase>& info) { return info.param.name; });

// --- Encodings of the document text ---------------------------------------------------------

struct EncodingCase {
    const char* name;
    std::string prefix; // byte-order mark and declaration
    bool utf8;          // the name is written in UTF-8 rather than GBK
};

void PrintTo(const EncodingCase& encoding, std::ostream* out) {
    *out << encoding.name;
}

class Encoding : public testing::TestWithParam<EncodingCase> {};

constexpr std::string_view kUtf8Name = "\xE5\xBC\xA0\xE4\xB8\x89"; // "张三" in UTF-8

// Whatever encoding the text declares or implies, the name reads back as the GBK bytes. The saved
// text holds those bytes with no UTF-8 declaration, so a second store reads it the same way.
TEST_P(Encoding, IsReadAsDeclaredAndSavedAsGbk) {
    const EncodingCase& encoding = GetParam();
    CVORNXMLConfig store;
    const std::string name(encoding.utf8 ? kUtf8Name : kGbkName);
    const std::string text =
        encoding.prefix + Doc("<Log><DefaultUser>" + name + "</DefaultUser></Log>");
    // The text ends at its first NUL: what a sealed file adds after the document is not read.
    ASSERT_TRUE(store.LoadXml(text + std::string("\0junk", 5)));
    config::UserText read;
    ASSERT_TRUE(store.GetDefaultUser(read));
    EXPECT_EQ(read.View(), kGbkName);

    // Saved as GBK, the text reads back the same, whatever it declared before.
    std::string saved;
    ASSERT_TRUE(store.GetXml(saved));
    EXPECT_NE(saved.find(kGbkName), std::string::npos);
    // The saved text drops a UTF-8 declaration rather than carrying it over onto GBK bytes.
    EXPECT_EQ(saved.find("UTF-8"), std::string::npos);
    CVORNXMLConfig reread;
    ASSERT_TRUE(reread.LoadXml(saved));
    ASSERT_TRUE(reread.GetDefaultUser(read));
    EXPECT_EQ(read.View(), kGbkName);
}

// With no declaration, or a declaration that names no encoding, the text is read as GBK. A UTF-8
// declaration in either case, or a byte-order mark with or without a declaration, makes it read as
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Texts, Encoding,
    testing::Values(EncodingCase{"no_declaration_is_gbk", "", false},
                    EncodingCase{"gbk_declared", R"(<?xml version="1.0" encoding="GBK"?>)", false},
                    EncodingCase{"no_encoding_declared_is_gbk", R"(<?xml version="1.0"?>)", false},
                    EncodingCase{"utf8_declared", R"(<?xml version="1.0" encoding="UTF-8"?>)",
                                 true},
                    EncodingCase{"utf8_declared_in_lower_case",
                                 "<?xml version='1.0' encoding='utf-8'?>\n", true},
                    EncodingCase{"byte_order_mark", "\xEF\xBB\xBF", true},
                    EncodingCase{"byte_order_mark_and_declaration",
                                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// The GBK bytes of the name are not valid UTF-8, so a text declaring UTF-8 around them must fail
// to load.
TEST(Encoding, Utf8DeclaredButNotUtf8IsRefused) {
    CVORNXMLConfig store;
    EXPECT_FALSE(store.LoadXml(R"(<?xml version="1.0" encoding="UTF-8"?>)" +
                               Doc("<HBSCam>" + std::string(kGbkName) + "</HBSCam>")));
}

// --- Serialising --------------------------------------------------------------------------

TEST(Serialise, GivesBackTheDocumentAsItWasLoaded) {
    // The declaration, comment, tabs, newlines and the blanks inside HBSCam must all come back
    // byte for byte.
    const std::string text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                             "<!-- installed -->\n"
                             "<VORNClientConfig>\n"
                             "\t<Style ConPrompt=\"true\" AutoLogon=\"false\"/>\n"
                             "\t<Log>\n\t\t<DefaultUser>a</DefaultUser>\n\t</Log>\n"
                             "\t<HBSCam> cam.example:1 </HBSCam>\n"
                             "</VORNClientConfig>\n";
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(text));
    std::string saved;
    ASSERT_TRUE(store.GetXml(saved));
    EXPECT_EQ(saved, text);

    // A change adds its element and nothing else.
    ASSERT_TRUE(store.AddUser(User("b", "", false, config::ACCESS_DOMESTIC)));
    ASSERT_TRUE(store.GetXml(saved));
    const std::string added = R"(<UserInfo Username="b" Access="domestic"/>)";
    // The size check shows the new entry brings no indentation or line break. The find shows it
    // lands right after the existing newline and tab, just before </Log>.
    EXPECT_EQ(saved.size(), text.size() + added.size());
    EXPECT_NE(saved.find("\t\t<DefaultUser>a</DefaultUser>\n\t" + added + "</Log>"),
              std::string::npos)
        << saved;
}

TEST(Serialise, WritesCharactersGbkLacksAsReferences) {
    CVORNXMLConfig store;
    ASSERT_TRUE(store.LoadXml(Doc(R"(<Log><UserInfo Username="a&#169;" Access="overall"/></Log>)"
                                  "<HBSInt>&#x1F600;:1</HBSInt>")));
    ASSERT_TRUE(store.AddUser(User("b", "", false, config::ACCESS_DOMESTIC)));
    std::string saved;
    ASSERT_TRUE(store.GetXml(saved)) << store.GetLastError();
    // After the edit, a reference to a character GBK lacks is written in decimal: &#169; stays as
    // it was, and &#x1F600; becomes &#128512;, the same code point.
    EXPECT_EQ(saved, Doc(R"(<Log><UserInfo Username="a&#169;" Access="overall"/>)"
                         R"(<UserInfo Username="b" Access="domestic"/></Log>)"
                         "<HBSInt>&#128512;:1</HBSInt>"));
}

TEST(Serialise, RefusesANameGbkLacks) {
    CVORNXMLConfig store;
    // An element named "x©", in UTF-8: no character reference may stand in a name.
    ASSERT_TRUE(
        store.LoadXml("\xEF\xBB\xBF<VORNClientConfig><Log/><x\xC2\xA9/></VORNClientConfig>"));
    std::string saved;
    EXPECT_FALSE(store.GetXml(saved));
    // The failed save is recorded as code 84 in the "Fail!ErrorCode " form.
    EXPECT_EQ(store.GetLastError(), "Fail!ErrorCode 84\n");
}

TEST(EmptyStore, FindsNothingAndSavesNothing) {
    testsupport::CTempFolder folder;
    // Built on an empty folder with no Load, so the store holds no document.
    CVORNXMLConfig store(folder.Path());
    std::array<config::UserInfo, 10> records;
    // count starts at 5, so the expected 0 shows it was written.
    std::size_t count = 5;
    EXPECT_TRUE(store.GetUserList(records, count));
    EXPECT_EQ(count, 0u);
    config::UserText name;
    EXPECT_FALSE(store.GetDefaultUser(name));
    // With no document, AddUser fails as it does with no Log. Save also fails, and the empty
    // listing shows that no file was written.
    EXPECT_FALSE(store.AddUser(User("bob", "pw", true, 1)));
    EXPECT_FALSE(store.GetConPrompt());
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(folder.Listing(), "");
}

TEST(PlainFile, IsGbkOnDiskAndReadBack) {
    testsupport::CTempFolder folder;
    testsupport::WriteBytes(folder / "config.xml", Doc(R"(<Style ConPrompt="true"/><Log/>)"));
    CVORNXMLConfig store(folder.Path());
    ASSERT_TRUE(store.Load());
    ASSERT_TRUE(store.AddUser(User(kGbkName, kGbkPassword, true, config::ACCESS_OVERALL)));
    ASSERT_TRUE(store.Save());

    const std::string bytes = testsupport::ReadBytes(folder / "config.xml");
    EXPECT_NE(bytes.find(kGbkName), std::string::npos);
    // The absence of the UTF-8 bytes shows that the name was saved as GBK, not converted.
    EXPECT_EQ(bytes.find("\xE5\xBC\xA0"), std::string::npos); // "张" in UTF-8
    // The saved file can be read and written by its owner only.
    EXPECT_EQ(testsupport::PermissionBits(folder / "config.xml"), 0600u);

    CVORNXMLConfig reread(folder.Path());
    ASSERT_TRUE(reread.Load());
    std::array<config::UserInfo, 10> users;
    std::size_t count = 0;
    ASSERT_TRUE(reread.GetUserList(users, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(users[0].username.View(), kGbkName);
    EXPECT_EQ(users[0].password.View(), kGbkPassword);
}

TEST(PlainFile, MissingFileFailsToLoad) {
    testsupport::CTempFolder folder;
    CVORNXMLConfig store(folder.Path());
    // errno is cleared first, so the 2 in the error text can only come from the failed open of the
    // missing file.
    errno = 0;
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(store.GetLastError(), "Error Number:2\n");
}

// A refused Assign answers false and keeps the previous text, both for ASCII and for a multibyte
// tail.
TEST(UserInfoRecord, RefusesTextsOver63Bytes) {
    config::UserInfo record;
    EXPECT_TRUE(record.username.Assign(std::string(63, 'u')));
    EXPECT_FALSE(record.username.Assign(std::string(64, 'v')));
    EXPECT_EQ(record.username.View(), std::string(63, 'u'));
    EXPECT_TRUE(record.password.Assign(kGbk63));
    EXPECT_FALSE(record.password.Assign(kGbk64));
    EXPECT_EQ(record.password.View(), kGbk63);
}

} // namespace
