// The quiet time follows how fast this check's servers first answered, within its bounds.
#include "retrieval/quiet_time.h"

#include <gtest/gtest.h>

#include <vector>

using std::chrono::milliseconds;

// Each case feeds its answers into a fresh QuietTime and checks After against a 3000 ms setting.
// For example, twenty 200 ms answers give a middle of 200, and four times that is 800.
TEST(QuietTime, FollowsTheMiddleAnswerWithinItsBounds) {
    struct Case {
        const char* what;
        std::vector<int> answersMs;
        int expectedMs;
    };
    // The setting is both the upper bound and the value returned while there are too few answers
    // to judge.
    const milliseconds setting{3000};
    const std::vector<Case> cases = {
        {"no answers yet: the setting", {}, 3000},
        {"too few answers to judge", {10, 10, 10, 10, 10, 10, 10}, 3000},
        {"fast servers: never below a quarter second", std::vector<int>(20, 5), 250},
        {"four times the middle answer", std::vector<int>(20, 200), 800},
        {"a few slow answers do not move the middle",
         {100, 100, 100, 100, 100, 100, 100, 9000, 9000, 100, 100},
         400},
        {"slow servers: never above the setting", std::vector<int>(20, 2000), 3000},
    };
    for (const Case& c : cases) {
        QuietTime quiet;
        for (const int ms : c.answersMs)
            quiet.Heard(milliseconds(ms));
        EXPECT_EQ(quiet.After(setting), milliseconds(c.expectedMs)) << c.what;
    }
}

// A full memory of 2000 ms answers, followed by as many 100 ms ones, must push out every old
// answer. Only the 100 ms middle is left, giving 400 ms rather than the capped 3000.
TEST(QuietTime, OnlyTheRecentAnswersCount) {
    QuietTime quiet;
    for (std::size_t i = 0; i < QuietTime::kRemembered; ++i)
        quiet.Heard(milliseconds(2000));
    for (std::size_t i = 0; i < QuietTime::kRemembered; ++i)
        quiet.Heard(milliseconds(100));
    EXPECT_EQ(quiet.After(milliseconds(3000)), milliseconds(400));
}
