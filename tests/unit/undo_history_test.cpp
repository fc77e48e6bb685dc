/*
 * Checks how an undo history with a limit of four edits drops its oldest steps, and how edits
 * noted between OpenGroup and CloseGroup come back as one step.
 */
#include "editor/document/undo_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UndoHistory, KeepsTheNewestStepsWithinItsLimit) {
    UndoHistory h(4);
    for (uint8_t i = 0; i < 6; ++i) h.Note(i, 0, 1);
    EXPECT_EQ(h.UndoSteps(), 4u);
    std::vector<UndoHistory::Edit> step;
    ASSERT_TRUE(h.TakeUndo(&step));
    // TakeUndo hands back the newest step first: offsets 0 to 5 went in, so 5 comes out first and
    // 2 last.
    EXPECT_EQ(step.front().offset, 5u);
    h.TakeUndo(&step);
    h.TakeUndo(&step);
    ASSERT_TRUE(h.TakeUndo(&step));
    EXPECT_EQ(step.front().offset, 2u) << "the two oldest were dropped";
    EXPECT_FALSE(h.TakeUndo(&step));
}

TEST(UndoHistory, AGroupIsOneStepUnlessItOutgrowsTheLimit) {
    UndoHistory h(4);
    h.Note(100, 0, 1);
    h.OpenGroup();
    for (uint8_t i = 0; i < 3; ++i) h.Note(i, 0, 1);
    h.CloseGroup();
    std::vector<UndoHistory::Edit> step;
    ASSERT_TRUE(h.TakeUndo(&step));
    EXPECT_EQ(step.size(), 3u);
    ASSERT_TRUE(h.TakeUndo(&step));
    EXPECT_EQ(step.size(), 1u);

    h.Clear();
    h.Note(100, 0, 1);
    h.OpenGroup();
    // Five edits outgrow the limit of four, so the whole group goes, and the older step at 100
    // with it.
    for (uint8_t i = 0; i < 5; ++i) h.Note(i, 0, 1);
    h.CloseGroup();
    EXPECT_EQ(h.UndoSteps(), 0u) << "a part of a step cannot be undone";
    h.Note(7, 0, 1);
    EXPECT_EQ(h.UndoSteps(), 1u);
}

} // namespace
