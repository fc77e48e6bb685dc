#include <gtest/gtest.h>

#include "console/frame_pacing.h"

namespace {

// One look at the pacer: at a time, with input waiting or not, and whether it said due.
struct Step {
    uint64_t at;
    bool waiting;
    bool due;
};

void run(FramePacer& pacer, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        const bool due = pacer.Due(s.waiting, s.at);
        EXPECT_EQ(due, s.due) << "at " << s.at << (s.waiting ? " with input waiting" : "");
        if (due) pacer.Presented(s.at);
    }
}

TEST(FramePacer, HoldsFramesWhileInputWaitsForSixteenMillisecondsAtMost) {
    FramePacer pacer;
    pacer.Configure(16, 16);
    run(pacer, {
                   {100, false, true},
                   // A burst: held from its first frame, out 16 ms later, then again.
                   {500, true, false},
                   {510, true, false},
                   {516, true, true},
                   {517, true, false},
                   {532, true, false},
                   {533, true, true},
                   // Nothing waits: out at once.
                   {534, false, true},
                   {535, false, true},
                   // A burst after a pause is counted from its own first frame.
                   {2000, true, false},
                   {2015, true, false},
                   {2016, false, true},
               });
}

TEST(FramePacer, AfterASizeChangeWaitsUntilTheSizeHasSettled) {
    FramePacer pacer;
    pacer.Configure(16, 16);
    pacer.Resized(100);
    EXPECT_EQ(pacer.WaitLimit(100), 16);
    EXPECT_FALSE(pacer.Due(false, 110));
    EXPECT_EQ(pacer.WaitLimit(110), 6);
    pacer.Resized(112);
    EXPECT_FALSE(pacer.Due(false, 127));
    EXPECT_EQ(pacer.WaitLimit(127), 1);
    EXPECT_TRUE(pacer.Due(false, 128));
    pacer.Presented(128);
    EXPECT_EQ(pacer.WaitLimit(129), -1) << "nothing is held: the wait is for ever";
}

TEST(FramePacer, ZeroTimesPresentEveryFrame) {
    FramePacer pacer;
    pacer.Configure(0, 0);
    pacer.Resized(5);
    run(pacer, {{5, true, true}, {5, true, true}, {5, false, true}});
}

TEST(FramePacer, BusyWorkPresentsNowAndThen) {
    FramePacer pacer;
    pacer.Configure(16, 16);
    EXPECT_TRUE(pacer.DueWhileBusy(0)) << "the first frame goes out at once";
    pacer.Presented(1000);
    EXPECT_FALSE(pacer.DueWhileBusy(1015));
    EXPECT_TRUE(pacer.DueWhileBusy(1016));
}

} // namespace
