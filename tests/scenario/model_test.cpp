/*
 * Calls Run with 300 for seeds 1 to 6, stopping after a fatal failure.
 */
#include "scenario/model_runs.h"

namespace {

TEST_F(Model, RandomRunsMatchTheModel) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Run(seed, 300);
        if (HasFatalFailure()) return;
    }
}

} // namespace
