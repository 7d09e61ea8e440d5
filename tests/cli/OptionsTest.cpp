/*
 * Checks how the command line parser turns a list of words into global settings and one subcommand
 * object, and how HideSecretArguments overwrites a password inside an argument vector. Each test
 * splits a line on whitespace with Words and hands it to a fresh CCommandLine through the Parse
 * helper. It then inspects the parsed error, hint or help text, or the subcommand reached by
 * dynamic_cast. Parameterized suites cover values that begin with a dash, help winning over
 * errors, the exact usage error and hint texts, and each form in which a password can appear among
 * the arguments.
 */
#include "cli/CommandLine.h"
#include "cli/ForgetCommand.h"
#include "cli/GatewayCommand.h"
#include "cli/HiddenArguments.h"
#include "cli/KeepCommand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace {

using cli::CGatewayCommand;

// Splits on any run of whitespace, so quoting is not supported and an empty line gives an empty
// vector, which is what the "no command given" usage case feeds the parser.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// One parse: the command line object owns the subcommand the result points at.
struct Parse {
    // Member order matters here: commandLine is declared before parsed, so it is constructed first
    // and can already be used while parsed is being initialized.
    explicit Parse(const std::string& line) : parsed(commandLine.Parse(Words(line))) {}

    // A failed cast is recorded as a nonfatal failure that carries the parse error, and the
    // fallback object is returned so callers can keep reading options without dereferencing null.
    const CGatewayCommand& Gateway() const {
        const auto* command = dynamic_cast<const CGatewayCommand*>(parsed.command);
        EXPECT_NE(command, nullptr) << parsed.error;
        return command != nullptr ? *command : fallback;
    }
    const cli::GatewayOptions& Options() const { return Gateway().Options(); }

    cli::CCommandLine commandLine;
    cli::ParsedCommandLine parsed;
    // Only returned by Gateway when the parse produced no gateway command; its action just lets it
    // be constructed.
    CGatewayCommand fallback{CGatewayCommand::Action::Connect};
};

TEST(Options, ReadsAFullConnect) {
    // Global options come before the subcommand here; the --gateway value is split at the colon
    // into host "gw.test" and port 6000.
    const Parse parse(
        "--workdir /tmp/w --gateway gw.test:6000 connect -u alice -p s3cret --range paid");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.commandLine.Global().workdir, "/tmp/w");
    EXPECT_EQ(parse.commandLine.Global().gatewayHost, "gw.test");
    EXPECT_EQ(parse.commandLine.Global().gatewayPort, 6000);
    EXPECT_EQ(parse.Gateway().GetAction(), CGatewayCommand::Action::Connect);
    const cli::GatewayOptions& options = parse.Options();
    EXPECT_EQ(options.userName, "alice");
    EXPECT_FALSE(options.save);
    EXPECT_EQ(options.passwordSource, cli::PasswordSource::Argument);
    EXPECT_EQ(options.password, "s3cret");
    EXPECT_EQ(options.range, cli::Range::Paid);
}

TEST(Options, GlobalOptionsMayFollowTheCommand) {
    // Global options are still recognised after the subcommand name: --workdir following
    // disconnect ends up in Global().
    const Parse parse("disconnect -u bob --workdir /tmp/w");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.commandLine.Global().workdir, "/tmp/w");
    EXPECT_EQ(parse.Gateway().GetAction(), CGatewayCommand::Action::Disconnect);
}

TEST(Options, GatewayMayBeABracketedAddressWithPort) {
    // Brackets let the host contain colons: only the ":6000" after ']' is taken as the port, so
    // the host is "fe80::1:2" rather than text cut at its first colon.
    const Parse parse("--gateway [fe80::1:2]:6000 disconnect -u bob");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.commandLine.Global().gatewayHost, "fe80::1:2");
    EXPECT_EQ(parse.commandLine.Global().gatewayPort, 6000);
}

TEST(Options, DefaultsToTheFreeRangeAndTheTerminalForThePassword) {
    // With neither --range nor -p given, range is left unset rather than filled in, and the
    // password source is the terminal.
    const Parse parse("disconnect -u bob");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.Gateway().GetAction(), CGatewayCommand::Action::Disconnect);
    EXPECT_FALSE(parse.Options().range.has_value());
    EXPECT_EQ(parse.Options().passwordSource, cli::PasswordSource::Terminal);
    EXPECT_FALSE(parse.commandLine.Global().gatewayHost.has_value());
}

TEST(Options, GatewayMayBeABracketedAddressWithoutPort) {
    // With no ":PORT" after ']', the port stays unset; --password-stdin switches the password
    // source to standard input.
    const Parse parse("--gateway [::1] disconnect-all -u bob --password-stdin");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.commandLine.Global().gatewayHost, "::1");
    EXPECT_FALSE(parse.commandLine.Global().gatewayPort.has_value());
    EXPECT_EQ(parse.Gateway().GetAction(), CGatewayCommand::Action::DisconnectAll);
    EXPECT_EQ(parse.Options().passwordSource, cli::PasswordSource::Stdin);
}

TEST(Options, EachRememberingFlagImpliesTheOnesBeforeIt) {
    // The flags form a chain: --auto-logon also sets rememberPassword and save,
    // --remember-password also sets save, and --save sets nothing further.
    const Parse autoLogon("connect -u a -p x --auto-logon");
    EXPECT_TRUE(autoLogon.Options().save && autoLogon.Options().rememberPassword &&
                autoLogon.Options().autoLogon);
    const Parse remember("connect -u a -p x --remember-password");
    EXPECT_TRUE(remember.Options().save && remember.Options().rememberPassword &&
                !remember.Options().autoLogon);
    const Parse save("connect -u a -p x --save");
    EXPECT_TRUE(save.Options().save && !save.Options().rememberPassword &&
                !save.Options().autoLogon);
}

TEST(Options, ConnectWithoutUserUsesTheDefaultAccount) {
    // Omitting -u is accepted here because no password or --save is given; the kDefaultAccount
    // usage cases show that combining those with a missing -u is refused.
    const Parse parse("connect --range paid");
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_FALSE(parse.Options().userName.has_value());
    EXPECT_EQ(parse.Options().range, cli::Range::Paid);
}

TEST(Options, ReadsTheAccountCommands) {
    // Only checks that some command object is produced for accounts; its concrete type is not
    // examined.
    const Parse accounts("accounts");
    EXPECT_EQ(accounts.parsed.error, "");
    EXPECT_NE(accounts.parsed.command, nullptr);
    const Parse one("forget alice");
    const auto* forgetOne = dynamic_cast<const cli::CForgetCommand*>(one.parsed.command);
    ASSERT_NE(forgetOne, nullptr) << one.parsed.error;
    EXPECT_EQ(forgetOne->Name(), "alice");
    EXPECT_FALSE(forgetOne->All());
    // --all leaves Name empty; the usage cases show that giving a name together with --all is
    // refused.
    const Parse all("forget --all");
    const auto* forgetAll = dynamic_cast<const cli::CForgetCommand*>(all.parsed.command);
    ASSERT_NE(forgetAll, nullptr) << all.parsed.error;
    EXPECT_TRUE(forgetAll->All());
    EXPECT_EQ(forgetAll->Name(), "");
}

TEST(Options, ReadsKeep) {
    // keep takes the same -u, -p and --range options as the gateway commands and adds --stay; a
    // bare keep is accepted and uses the default account.
    const Parse parse("keep -u alice -p s3cret --range paid --stay");
    ASSERT_EQ(parse.parsed.error, "");
    const auto* keep = dynamic_cast<const cli::CKeepCommand*>(parse.parsed.command);
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->Stay());
    EXPECT_EQ(keep->Options().userName, "alice");
    EXPECT_EQ(keep->Options().password, "s3cret");
    EXPECT_EQ(keep->Options().range, cli::Range::Paid);
    const Parse bare("keep");
    const auto* defaultAccount = dynamic_cast<const cli::CKeepCommand*>(bare.parsed.command);
    ASSERT_NE(defaultAccount, nullptr) << bare.parsed.error;
    EXPECT_FALSE(defaultAccount->Stay());
    EXPECT_FALSE(defaultAccount->Options().userName.has_value());
}

// A value that starts with '-' is still the option's value, as getopt takes it.
struct ValueCase {
    // line is parsed exactly as written; userName and password are the values the parser must
    // report for it.
    const char* line;
    const char* userName;
    const char* password;
};

// gtest calls this overload to label a failing case by its command line instead of dumping the
// struct's raw bytes.
void PrintTo(const ValueCase& value, std::ostream* out) {
    *out << value.line;
}

class DashValues : public testing::TestWithParam<ValueCase> {};

TEST_P(DashValues, AreTheOptionsValues) {
    const Parse parse(GetParam().line);
    ASSERT_EQ(parse.parsed.error, "");
    EXPECT_EQ(parse.parsed.help, "");
    EXPECT_EQ(parse.Options().userName, GetParam().userName);
    EXPECT_EQ(parse.Options().passwordSource, cli::PasswordSource::Argument);
    EXPECT_EQ(parse.Options().password, GetParam().password);
}

// Each case puts a dash-led word right after an option that takes a value: "-p -h" yields the
// password "-h" rather than help, "-u -p" yields the user "-p", and --password=-1 covers the
// equals form.
INSTANTIATE_TEST_SUITE_P(Cases, DashValues,
                         testing::Values(ValueCase{"connect -u alice -p -h", "alice", "-h"},
                                         ValueCase{"connect -u alice -p --help", "alice", "--help"},
                                         ValueCase{"connect -p -x -u -p", "-p", "-x"},
                                         ValueCase{"disconnect -u -5 --password=-1", "-5", "-1"},
                                         ValueCase{"connect -u a -p --save", "a", "--save"}));

struct HelpCase {
    const char* line;
    const char* shows; // what the help text holds
};

void PrintTo(const HelpCase& help, std::ostream* out) {
    *out << help.line;
}

class Help : public testing::TestWithParam<HelpCase> {};

// Help is checked before anything else, so even "connect --bogus --help" yields help and no
// command; each subcommand's help must name that subcommand's own options.
TEST_P(Help, IsAnOptionOfItsOwnAndWinsOverErrors) {
    const Parse parse(GetParam().line);
    EXPECT_EQ(parse.parsed.command, nullptr);
    EXPECT_NE(parse.parsed.help.find(GetParam().shows), std::string::npos) << parse.parsed.help;
}

// The top-level help holds the command list and the exit status section, while each subcommand
// help lists its own flags.
INSTANTIATE_TEST_SUITE_P(Cases, Help,
                         testing::Values(HelpCase{"-h", "Exit status:"},
                                         HelpCase{"--help", "disconnect-all"},
                                         HelpCase{"connect --bogus --help", "--auto-logon"},
                                         HelpCase{"connect -u a -p x -h", "--remember-password"},
                                         HelpCase{"forget -h", "--all"},
                                         HelpCase{"disconnect --help", "--range"},
                                         HelpCase{"keep -h", "--stay"}));

struct UsageCase {
    const char* line;
    const char* error;
    const char* hint;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.line;
}

class UsageErrors : public testing::TestWithParam<UsageCase> {};

// Every failure leaves command null and gives both an error and a hint pointing to the matching
// help page.
TEST_P(UsageErrors, NameWhatIsWrong) {
    const Parse parse(GetParam().line);
    EXPECT_EQ(parse.parsed.command, nullptr);
    EXPECT_EQ(parse.parsed.error, GetParam().error);
    EXPECT_EQ(parse.parsed.hint, GetParam().hint);
}

// Hints are compared whole; kTop is expected when no subcommand can be blamed, which includes
// every bad --gateway value.
constexpr const char* kTop = "Try 'vornctl --help'.";
constexpr const char* kConnect = "Try 'vornctl connect --help'.";
constexpr const char* kForget = "Try 'vornctl forget --help'.";
// The same refusal applies to any connect or keep that gives a password, --save or
// --password-stdin but no -u.
constexpr const char* kDefaultAccount =
    "a connect without -u uses the default account; give -u USER with a password or --save";

// In "-u a connect", -u before the command is unknown, yet the hint names connect because the
// parser has already found the subcommand on the same line. The --gateway cases refuse port 0, a
// non-numeric port, an empty host, an unclosed bracket, a bracketed host name, and anything after
// ']' other than ":PORT".
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(
        UsageCase{"", "no command given", kTop},
        UsageCase{"login -u a", "unknown command \"login\"", kTop},
        UsageCase{"-u a connect", "unknown option \"-u\"", kConnect},
        UsageCase{"disconnect", "--user is required", "Try 'vornctl disconnect --help'."},
        UsageCase{"connect -u", "--user: 1 required USER missing", kConnect},
        UsageCase{"connect -p x", kDefaultAccount, kConnect},
        UsageCase{"connect --save", kDefaultAccount, kConnect},
        UsageCase{"connect --password-stdin", kDefaultAccount, kConnect},
        UsageCase{"disconnect -u a -p x --save", "unknown option \"--save\"",
                  "Try 'vornctl disconnect --help'."},
        UsageCase{"keep -p x", kDefaultAccount, "Try 'vornctl keep --help'."},
        UsageCase{"keep -u a --save", "unknown option \"--save\"", "Try 'vornctl keep --help'."},
        UsageCase{"forget", "forget takes one NAME or --all", kForget},
        UsageCase{"forget a b", "unexpected argument", kForget},
        UsageCase{"forget a --all", "NAME excludes --all", kForget},
        UsageCase{"forget -x", "unknown option \"-x\"", kForget},
        UsageCase{"accounts -u a", "unknown option \"-u\"", "Try 'vornctl accounts --help'."},
        UsageCase{"accounts connect", "unexpected argument", "Try 'vornctl accounts --help'."},
        UsageCase{"announcements all", "unexpected argument",
                  "Try 'vornctl announcements --help'."},
        UsageCase{"connect -u a --range all", "--range: all not in {free,paid}", kConnect},
        UsageCase{"connect -u a --range", "--range: 1 required free|paid missing", kConnect},
        UsageCase{"connect -u a -p x --password-stdin", "--password excludes --password-stdin",
                  kConnect},
        UsageCase{"connect -u a -p x -p y", "--password: At Most 1 required but received 2",
                  kConnect},
        UsageCase{"connect -u a --verbose", "unknown option \"--verbose\"", kConnect},
        // A stray argument is often a password typed without -p: it is never repeated.
        UsageCase{"connect -u a Secret-1", "unexpected argument", kConnect},
        UsageCase{"connect -u a --pass=Secret-1", "unknown option \"--pass\"", kConnect},
        UsageCase{"disconnect-all -u a --range paid", "unknown option \"--range\"",
                  "Try 'vornctl disconnect-all --help'."},
        UsageCase{"--gateway gw:0 connect -u a", "--gateway wants HOST or HOST:PORT, not \"gw:0\"",
                  kTop},
        UsageCase{"--gateway gw:http connect -u a",
                  "--gateway wants HOST or HOST:PORT, not \"gw:http\"", kTop},
        UsageCase{"--gateway :5428 connect -u a",
                  "--gateway wants HOST or HOST:PORT, not \":5428\"", kTop},
        UsageCase{"--gateway [::1 connect -u a", "--gateway wants HOST or HOST:PORT, not \"[::1\"",
                  kTop},
        UsageCase{"--gateway [gw.test]:1 connect -u a",
                  "--gateway wants HOST or HOST:PORT, not \"[gw.test]:1\"", kTop},
        UsageCase{"--gateway [::1]x connect -u a",
                  "--gateway wants HOST or HOST:PORT, not \"[::1]x\"", kTop}));

// --- Hiding a password given on the command line --------------------------------------------

struct HidingCase {
    // name becomes the suffix of the gtest test name, so it may contain only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> shown; // what other users see afterwards
};

void PrintTo(const HidingCase& hiding, std::ostream* out) {
    *out << hiding.name;
}

class HiddenArguments : public testing::TestWithParam<HidingCase> {};

TEST_P(HiddenArguments, OverwritesEveryArgumentThatCarriesThePassword) {
    // The arguments are copied into owned strings so HideSecretArguments can overwrite characters
    // in place through char pointers, as it would in a real argv; the pointers stay valid because
    // storage is never resized afterwards.
    std::vector<std::string> storage = GetParam().arguments;
    std::vector<char*> arguments;
    for (std::string& argument : storage) {
        arguments.push_back(argument.data());
    }
    cli::HideSecretArguments(arguments, "s3cret");
    // Rebuilds strings from the possibly rewritten buffers; each replacement keeps the secret's
    // length, so the six-character "s3cret" becomes six x.
    std::vector<std::string> shown(arguments.begin(), arguments.end());
    EXPECT_EQ(shown, GetParam().shown);
}

// Covers -p VALUE, --password VALUE, --password=VALUE and -pVALUE; the last case shows that words
// differing from the secret, even only by a missing or extra final character, are left as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Forms, HiddenArguments,
    testing::Values(HidingCase{"separate",
                               {"connect", "-u", "a", "-p", "s3cret"},
                               {"connect", "-u", "a", "-p", "xxxxxx"}},
                    HidingCase{"long",
                               {"keep", "--password", "s3cret", "-u", "a"},
                               {"keep", "--password", "xxxxxx", "-u", "a"}},
                    HidingCase{"long_with_equals",
                               {"connect", "--password=s3cret"},
                               {"connect", "--password=xxxxxx"}},
                    HidingCase{"joined", {"connect", "-ps3cret"}, {"connect", "-pxxxxxx"}},
                    HidingCase{"other_arguments_kept",
                               {"connect", "-u", "s3cre", "-p", "s3cret", "s3crets"},
                               {"connect", "-u", "s3cre", "-p", "xxxxxx", "s3crets"}}),
    [](const testing::TestParamInfo<HidingCase>& info) { return info.param.name; });

// CommandLineSecret holds the password only when it came from the argument list; with
// --password-stdin it is empty, so there is nothing to hide.
TEST(Options, AParsedPasswordIsTheCommandLineSecret) {
    const Parse given("connect -u a -p s3cret");
    EXPECT_EQ(given.Gateway().CommandLineSecret(), "s3cret");
    const Parse asked("connect -u a --password-stdin");
    EXPECT_EQ(asked.Gateway().CommandLineSecret(), "");
}

} // namespace
