// When the heap freed by a burst of connections goes back to the system.
#include "clientservice/HeapReturn.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One moment of the scripted run: the connection count noted at atMs and the wait the policy must
// then report.
struct Step {
    qint64 atMs;
    int connections;
    qint64 expectedWait = -1;  // WaitBeforeTrim after the count; a trim follows when it is 0
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

const HeapReturnPolicy::Settings Settings {
    .burstConnections = 100, .quietConnections = 5, .quietMs = 1000, .minIntervalMs = 10000};

class HeapReturnPolicyTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeapReturnPolicyTest, TrimsOnlyAfterABurstHasEnded)
{
    HeapReturnPolicy policy(Settings);
    for (const Step& step : GetParam().steps) {
        policy.NoteConnections(step.connections);
        const qint64 wait = policy.WaitBeforeTrim(step.atMs);
        EXPECT_EQ(wait, step.expectedWait) << "at " << step.atMs << " ms";
        // A reported wait of 0 is taken as a trim done at that moment, so later steps measure
        // minIntervalMs from it.
        if (wait == 0)
            policy.NoteTrimmed(step.atMs);
    }
}

// With these settings 100 connections make a burst and 5 or fewer count as quiet, so a peak of 99
// or a count of 6 never leads to a trim; after a trim at 10 ms, a second burst that ends at 3000
// ms waits 10010 - 3000 = 7010 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapReturnPolicyTest,
    ::testing::Values(Case {"NoBurst", {{0, 50}, {10, 0}}},
                      Case {"BurstStillGoing", {{0, 100}, {10, 6}}},
                      Case {"BurstEndedOnceTrimmedOnce", {{0, 150}, {10, 5, 0}, {20, 0}}},
                      Case {"SecondBurstWaitsForTheInterval",
                            {{0, 100}, {10, 0, 0}, {2000, 100}, {3000, 0, 7010}, {10010, 0, 0}}},
                      Case {"SmallPeaksAfterATrimAreNoBurst",
                            {{0, 100}, {10, 0, 0}, {20000, 99}, {20010, 0}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
