/*
 * Runs the shared hand-over contract checks against TQueueHandOver, whose own PumpUntil serves as
 * both the main thread's pump and the nested loop inside a step.
 */
#include "update/QueueHandOver.h"

#include "update/HandOverContract.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// The returned pump holds a reference, so the hand-over must outlive every call of it.
test::TPump PumpOf(TQueueHandOver& handOver) {
  return [&handOver](const std::function<bool()>& done) { return handOver.PumpUntil(done); };
}

TEST(QueueHandOverTest, ManyWorkersEachGetTheirOwnAnswers) {
  TQueueHandOver handOver;
  test::ManyWorkersEachGetTheirOwnAnswers(handOver, PumpOf(handOver));
}

class QueueHandOverNestedTest : public ::testing::TestWithParam<bool> {};

TEST_P(QueueHandOverNestedTest, AStepsNestedLoopRunsOtherWorkersSteps) {
  TQueueHandOver handOver;
  test::AStepsNestedLoopRunsOtherWorkersSteps(handOver, PumpOf(handOver), PumpOf(handOver),
                                              GetParam());
}

// Runs the nested case both ways, named by when the inner step was queued.
INSTANTIATE_TEST_SUITE_P(Queued, QueueHandOverNestedTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "BeforeTheOuterStep" : "DuringTheNestedLoop";
});

TEST(QueueHandOverTest, DestructionAnswersAWaitingWorker) {
  test::DestructionAnswersAWaitingWorker<TQueueHandOver>([] { return new TQueueHandOver; });
}

}  // namespace
}  // namespace grendix
