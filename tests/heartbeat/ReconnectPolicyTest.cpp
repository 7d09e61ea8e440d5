/*
 * Drives CReconnectPolicy through scripted timelines on a fake clock and checks, after every step,
 * either its phase name or what Next decides. Apply turns each script line into one policy call at
 * start plus the line's milliseconds, so all times in the scripts are absolute. A fixed jitter
 * draw passed to the constructor makes each wait exact. The Connected and Dropped helpers supply
 * the common opening, and the last three tests check the stop reasons, the trigger text and the
 * bounds of the random jitter under the default draw.
 */
#include "heartbeat/ReconnectPolicy.h"

#include "gateway/QELVORNClient.h"
#include "heartbeat/ReachState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using heartbeat::CReconnectPolicy;
using heartbeat::ReconnectClock;
using heartbeat::ReconnectDecision;
using namespace std::chrono_literals;

// One line of a script: at a time (ms after the start) an event, and what must follow.
// Events: "connected", "disconnected", "reach none|campus|domestic", "resume", "ended CODE"
// (expect the phase's name afterwards), and "next" (expect "rest", "wait MS", "reconnect"
// or "reconnect-all").
struct Step {
    // Milliseconds since the script's start, not since the previous step.
    int atMs;
    std::string event;
    std::string expected;
};

struct ScriptCase {
    std::string name;
    double draw; // what the jitter draws every time
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& script) {
    return out << script.name;
}

// Any name other than none or campus gives DOMESTIC, so a mistyped name in a script reads as the
// domestic level.
int ReachValue(const std::string& name) {
    if (name == "none") {
        return heartbeat::REACH_NONE;
    }
    return name == "campus" ? heartbeat::REACH_CAMPUS : heartbeat::REACH_DOMESTIC;
}

std::string Describe(const ReconnectDecision& decision, ReconnectClock::time_point start) {
    switch (decision.kind) {
    case ReconnectDecision::Kind::Rest:
        return "rest";
    case ReconnectDecision::Kind::Wait:
        // Prints the wait as absolute milliseconds since start, so a script states the moment of
        // the next attempt rather than the delay; a failure at 20000 with a 5000 ms delay reads
        // wait 25000.
        return "wait " + std::to_string((decision.at - start) / 1ms);
    case ReconnectDecision::Kind::Reconnect:
        return "reconnect";
    case ReconnectDecision::Kind::ReconnectAfterDisconnectAll:
        return "reconnect-all";
    }
    // Reached only for a kind outside the four listed.
    return "?";
}

// Applies one step and answers what the script compares with its expectation.
std::string Apply(CReconnectPolicy& policy, const Step& step, ReconnectClock::time_point start) {
    const ReconnectClock::time_point now = start + std::chrono::milliseconds(step.atMs);
    std::istringstream words(step.event);
    std::string verb;
    std::string argument;
    // A missing argument leaves argument empty; only reach and ended use it, and ended parses it
    // with std::stoi, which throws on a non-number.
    words >> verb >> argument;
    if (verb == "next") {
        // next reports the decision instead of the phase, and Next can move the phase itself: a
        // reconnect decision turns pending into attempting. While reach is NONE the scripts expect
        // rest even in pending and past the retry time, and the attempt comes with the first Next
        // after the campus level returns.
        return Describe(policy.Next(now), start);
    }
    if (verb == "connected") {
        // A new connect also leaves stopped and clears its reason.
        policy.Connected();
    } else if (verb == "disconnected") {
        // The scripts expect a return to idle that drops any pending reconnect, so a later Next
        // rests.
        policy.Disconnected();
    } else if (verb == "reach") {
        // A fall from DOMESTIC to CAMPUS or NONE while watching counts as a drop. A fall that
        // starts from CAMPUS does not, because the level never reached DOMESTIC, as
        // a_fall_from_campus_asks_nothing shows.
        policy.ReachChanged(ReachValue(argument), now);
    } else if (verb == "resume") {
        // A resume while watching or pending asks for an immediate reconnect and restarts the
        // back-off at its first step. In resume_starts_the_backoff_afresh the failure after the
        // resume waits 5 s, not the 20 s a third failure would wait. A resume while stopped or
        // attempting keeps the phase.
        policy.Resumed(now);
    } else if (verb == "ended") {
        // Code 0 returns to watching and clears the back-off; the other codes in the scripts
        // either fail, stop, or in the case of -5 ask for reconnect-all, and any wait is timed
        // from now.
        policy.AttemptEnded(std::stoi(argument), now);
    } else {
        ADD_FAILURE() << "unknown event " << step.event;
    }
    // Every other event answers with the phase name, so each step checks where the event left the
    // policy.
    return heartbeat::ReconnectPhaseName(policy.GetPhase());
}

// Across the scripts the phases are: idle until connected, and again after disconnected, with
// reach, resume and ended ignored there; watching while connected; pending once a fall from
// DOMESTIC, a resume or a failed attempt asks for a reconnect; attempting from a reconnect
// decision until AttemptEnded; and stopped after a refusal, until the next connect. A domestic
// reply turns pending back into watching. During an attempt it makes a failure end in watching,
// yet that failure still lengthens the back-off: in backoff_survives_domestic_flaps the wait after
// 38000 ends at 58000.
class ReconnectScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(ReconnectScriptTest, DecidesAsTheScriptSays) {
    const ScriptCase& script = GetParam();
    // The callable returns the script's fixed value on every call, so each jittered wait is exact.
    CReconnectPolicy policy([&script] { return script.draw; });
    // A default time point is the clock's epoch, and every step time is an offset from it.
    const ReconnectClock::time_point start{};
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const Step& step = script.steps[i];
        EXPECT_EQ(Apply(policy, step, start), step.expected)
            << "step " << i << " at " << step.atMs << " ms: " << step.event;
    }
}

// Connected with the domestic server answering: the start of most scripts.
std::vector<Step> Connected(std::vector<Step> then) {
    // Connected alone leaves the policy watching; the domestic reach then sets the level whose
    // later fall counts as a drop.
    std::vector<Step> steps = {{0, "connected", "watching"}, {0, "reach domestic", "watching"}};
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// Connected, then the gateway dropped the connection at 20 s and the first attempt started.
std::vector<Step> Dropped(std::vector<Step> then) {
    // The lambda runs at once to build the list that Connected appends. The fall from DOMESTIC to
    // CAMPUS at 20 s makes the policy pending, and the first Next asks to reconnect right away.
    return Connected([&then] {
        std::vector<Step> steps = {{20'000, "reach campus", "pending"},
                                   {20'000, "next", "reconnect"}};
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }());
}

// In backoff_doubles_to_five_minutes each wait is measured from when the attempt ended: 5 s after
// the first failure (20000 to 25000), then 10, 20, 40, 80 and 160 s, then capped at 300 s (335000
// to 635000, then to 935000). With draw 0.5 the first delay loses a tenth, 5000 to 4500, and the
// second goes from 10000 to 9000. With draw 1.0 the first delay loses a fifth, 5000 to 4000. A
// Next before the retry time still answers wait, and one at that time reconnects. The first -5
// asks for reconnect-all, and the second falls back to the 5 s step.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ReconnectScriptTest,
    testing::Values(
        ScriptCase{"drop_is_followed_by_one_reconnect", 0.0,
                   Dropped({{20'000, "next", "rest"},
                            {21'000, "ended 0", "watching"},
                            {21'000, "next", "rest"},
                            // Back up and down again: a second drop, a second reconnect.
                            {26'000, "reach domestic", "watching"},
                            {46'000, "reach campus", "pending"},
                            {46'000, "next", "reconnect"}})},
        ScriptCase{"backoff_doubles_to_five_minutes", 0.0,
                   Dropped({{20'000, "ended -4", "pending"},  {20'000, "next", "wait 25000"},
                            {24'999, "next", "wait 25000"},   {25'000, "next", "reconnect"},
                            {25'000, "ended -4", "pending"},  {25'000, "next", "wait 35000"},
                            {35'000, "next", "reconnect"},    {35'000, "ended -4", "pending"},
                            {35'000, "next", "wait 55000"},   {55'000, "next", "reconnect"},
                            {55'000, "ended -4", "pending"},  {55'000, "next", "wait 95000"},
                            {95'000, "next", "reconnect"},    {95'000, "ended -4", "pending"},
                            {95'000, "next", "wait 175000"},  {175'000, "next", "reconnect"},
                            {175'000, "ended -4", "pending"}, {175'000, "next", "wait 335000"},
                            {335'000, "next", "reconnect"},   {335'000, "ended -4", "pending"},
                            {335'000, "next", "wait 635000"}, {635'000, "next", "reconnect"},
                            {635'000, "ended -4", "pending"}, {635'000, "next", "wait 935000"}})},
        ScriptCase{"jitter_takes_off_up_to_a_fifth", 0.5,
                   Dropped({{20'000, "ended -4", "pending"},
                            {20'000, "next", "wait 24500"},
                            {24'500, "next", "reconnect"},
                            {24'500, "ended -4", "pending"},
                            {24'500, "next", "wait 33500"}})},
        ScriptCase{"jitter_never_goes_past_the_delay", 1.0,
                   Dropped({{20'000, "ended -4", "pending"}, {20'000, "next", "wait 24000"}})},
        ScriptCase{"no_attempt_while_the_campus_server_is_silent", 0.0,
                   Connected({{20'000, "reach campus", "pending"},
                              {20'000, "reach none", "pending"},
                              {20'000, "next", "rest"},
                              {90'000, "next", "rest"},
                              {95'000, "reach campus", "pending"},
                              {95'000, "next", "reconnect"}})},
        ScriptCase{"a_fall_from_domestic_to_none_waits_for_campus", 0.0,
                   Connected({{20'000, "reach none", "pending"},
                              {20'000, "next", "rest"},
                              {30'000, "reach campus", "pending"},
                              {30'000, "next", "reconnect"}})},
        ScriptCase{"backoff_waits_for_the_campus_server_too", 0.0,
                   Dropped({{20'000, "ended -4", "pending"},
                            {21'000, "reach none", "pending"},
                            {30'000, "next", "rest"},
                            {40'000, "reach campus", "pending"},
                            {40'000, "next", "reconnect"}})},
        ScriptCase{"wrong_password_stops", 0.0,
                   Dropped({{20'000, "ended -1", "stopped"},
                            {20'000, "next", "rest"},
                            {30'000, "resume", "stopped"},
                            {30'000, "next", "rest"},
                            {40'000, "connected", "watching"}})},
        ScriptCase{"no_user_name_stops", 0.0,
                   Dropped({{20'000, "ended -2", "stopped"}, {99'000, "next", "rest"}})},
        ScriptCase{"no_paid_right_stops", 0.0,
                   Dropped({{20'000, "ended -6", "stopped"}, {99'000, "next", "rest"}})},
        ScriptCase{"too_many_connections_disconnects_all_once", 0.0,
                   Dropped({{20'000, "ended -5", "pending"},
                            {20'000, "next", "reconnect-all"},
                            {21'000, "ended -5", "pending"},
                            {21'000, "next", "wait 26000"},
                            {26'000, "next", "reconnect"},
                            {26'000, "ended 0", "watching"}})},
        ScriptCase{"too_many_connections_then_connected", 0.0,
                   Dropped({{20'000, "ended -5", "pending"},
                            {20'000, "next", "reconnect-all"},
                            {20'500, "ended 0", "watching"}})},
        ScriptCase{"resume_reconnects_at_once", 0.0,
                   Connected({{50'000, "resume", "pending"},
                              {50'000, "next", "reconnect"},
                              {50'000, "resume", "attempting"},
                              {51'000, "ended 0", "watching"}})},
        ScriptCase{"resume_starts_the_backoff_afresh", 0.0,
                   Dropped({{20'000, "ended -4", "pending"},
                            {25'000, "next", "reconnect"},
                            {25'000, "ended -4", "pending"},
                            {32'000, "resume", "pending"},
                            {32'000, "next", "reconnect"},
                            {32'000, "ended -4", "pending"},
                            {32'000, "next", "wait 37000"}})},
        ScriptCase{"nothing_while_not_connected",
                   0.0,
                   {{0, "reach domestic", "idle"},
                    {20'000, "reach campus", "idle"},
                    {30'000, "resume", "idle"},
                    {30'000, "next", "rest"},
                    {31'000, "ended 0", "idle"}}},
        ScriptCase{"user_disconnect_ends_a_pending_reconnect", 0.0,
                   Dropped({{20'000, "ended -4", "pending"},
                            {21'000, "disconnected", "idle"},
                            {25'000, "next", "rest"}})},
        ScriptCase{"domestic_back_by_itself_needs_no_reconnect", 0.0,
                   Connected({{20'000, "reach campus", "pending"},
                              {20'000, "reach none", "pending"},
                              {25'000, "reach campus", "pending"},
                              {25'000, "reach domestic", "watching"},
                              {25'000, "next", "rest"}})},
        ScriptCase{"domestic_back_during_an_attempt_ends_the_drop", 0.0,
                   Dropped({{20'500, "reach domestic", "attempting"},
                            {21'000, "ended -4", "watching"},
                            {21'000, "next", "rest"},
                            {90'000, "next", "rest"},
                            // A later drop is a drop of its own.
                            {95'000, "reach campus", "pending"},
                            {95'000, "next", "reconnect"}})},
        ScriptCase{"domestic_back_and_gone_during_an_attempt_goes_on", 0.0,
                   Dropped({{20'300, "reach domestic", "attempting"},
                            {20'600, "reach campus", "attempting"},
                            {21'000, "ended -4", "pending"},
                            {21'000, "next", "wait 26000"}})},
        ScriptCase{
            "a_refusal_stops_even_when_domestic_came_back", 0.0,
            Dropped({{20'500, "reach domestic", "attempting"}, {21'000, "ended -1", "stopped"}})},
        // The domestic server answers now and then while the gateway refuses every connect:
        // each flap is a drop, yet the attempts keep to the growing back-off.
        ScriptCase{"backoff_survives_domestic_flaps", 0.0,
                   Dropped({{20'000, "ended -4", "pending"},
                            {22'000, "reach domestic", "watching"},
                            {27'000, "reach campus", "pending"},
                            {27'000, "next", "reconnect"},
                            {27'000, "ended -4", "pending"},
                            {27'000, "next", "wait 37000"},
                            {30'000, "reach domestic", "watching"},
                            {33'000, "reach campus", "pending"},
                            {33'000, "next", "wait 37000"},
                            {37'000, "next", "reconnect"},
                            {37'200, "reach domestic", "attempting"},
                            {38'000, "ended -4", "watching"},
                            {40'000, "reach campus", "pending"},
                            {40'000, "next", "wait 58000"},
                            {58'000, "next", "reconnect"},
                            // Only a connect that succeeds clears the back-off.
                            {58'000, "ended 0", "watching"},
                            {60'000, "reach domestic", "watching"},
                            {80'000, "reach campus", "pending"},
                            {80'000, "next", "reconnect"},
                            {80'000, "ended -4", "pending"},
                            {80'000, "next", "wait 85000"}})},
        ScriptCase{"a_fall_from_campus_asks_nothing",
                   0.0,
                   {{0, "connected", "watching"},
                    {20'000, "reach none", "watching"},
                    {30'000, "reach campus", "watching"},
                    {30'000, "next", "rest"}}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

struct StopCase {
    int code;
    std::string reason;
};

// Each row uses a fresh policy. A resume while watching gives an immediate reconnect with the
// resume as its trigger, the refusal code then stops the policy, and the matching reason text is
// read back.
TEST(ReconnectPolicyTest, SaysWhyItStoppedAndWhatTriggeredIt) {
    const std::vector<StopCase> cases = {
        {gateway::RESULT_BAD_PASSWORD, "the password is wrong or missing"},
        {gateway::RESULT_NO_USER_NAME, "there is no user name"},
        {gateway::RESULT_NO_RANGE, "there is no access range"},
        {gateway::RESULT_NO_PAID_RIGHT, "the account has no right to paid addresses"},
    };
    for (const StopCase& row : cases) {
        CReconnectPolicy policy([] { return 0.0; });
        const ReconnectClock::time_point start{};
        policy.Connected();
        policy.Resumed(start);
        EXPECT_EQ(policy.Trigger(), "the machine resumed from suspend");
        ASSERT_EQ(policy.Next(start).kind, ReconnectDecision::Kind::Reconnect);
        policy.AttemptEnded(row.code, start);
        EXPECT_EQ(policy.GetPhase(), CReconnectPolicy::Phase::Stopped) << row.code;
        EXPECT_EQ(policy.Reason(), row.reason);
        policy.Connected();
        EXPECT_EQ(policy.Reason(), "") << "a new connect clears the reason";
    }
}

// The drop at 20 s sets the trigger text and a retry time equal to the moment of the drop, so the
// first reconnect is due at once.
TEST(ReconnectPolicyTest, NamesTheDomesticServerAsTheTriggerOfADrop) {
    CReconnectPolicy policy;
    const ReconnectClock::time_point start{};
    policy.Connected();
    policy.ReachChanged(heartbeat::REACH_DOMESTIC, start);
    policy.ReachChanged(heartbeat::REACH_CAMPUS, start + 20s);
    EXPECT_EQ(policy.Trigger(), "the domestic heartbeat server stopped answering");
    EXPECT_EQ(policy.RetryAt(), start + 20s);
}

// Each failure count runs its own policy with the default random draw. Every attempt ends at
// start, so RetryAt minus start is exactly the jittered delay for that count, and it must lie
// between four fifths of BackoffDelay and the whole of it.
TEST(ReconnectPolicyTest, RandomJitterStaysWithinAFifthOfTheDelay) {
    for (int failures = 1; failures <= 10; ++failures) {
        CReconnectPolicy policy;
        const ReconnectClock::time_point start{};
        policy.Connected();
        policy.Resumed(start);
        for (int i = 0; i < failures; ++i) {
            // Asking Next at RetryAt makes each attempt due, so the loop never meets a wait
            // decision.
            ASSERT_EQ(policy.Next(policy.RetryAt()).kind, ReconnectDecision::Kind::Reconnect);
            policy.AttemptEnded(gateway::RESULT_FAILED, start);
        }
        // With a zero draw the scripts show this as 5 s for one failure, doubling up to a 300 s
        // cap.
        const auto delay = CReconnectPolicy::BackoffDelay(failures);
        EXPECT_LE(policy.RetryAt() - start, delay) << failures;
        EXPECT_GE(policy.RetryAt() - start, delay * 4 / 5) << failures;
    }
}

} // namespace
