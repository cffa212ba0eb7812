// Polling job slots: a result empties the slot, a job that ends without one
// is reported with its label (except the unlabelled width job).

#include <gtest/gtest.h>

#include "engine/jobs.hpp"

namespace velmora::engine {
namespace {

struct DeadCase {
  std::string label;
  std::string line;
};

class PumpDeadWorker : public ::testing::TestWithParam<DeadCase> {};

TEST_P(PumpDeadWorker, IsReportedOnceByLabelAndTheSlotCanStartAgain) {
  JobSlot<int> slot;
  {
    auto [tx, rx] = make_unbounded_channel<int>();
    slot.arm(std::move(rx), nullptr, GetParam().label);
  }  // the sender is gone without a result
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(poll_job_result(slot, GetParam().label));
  EXPECT_FALSE(poll_job_result(slot, GetParam().label));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().line);
  EXPECT_TRUE(slot.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Labels, PumpDeadWorker,
    ::testing::Values(DeadCase{"heights",
                               "velmora: background worker 'heights' died without a result "
                               "(panicked)\n"},
                      DeadCase{"", ""}));

TEST(PumpJobs, AResultEmptiesTheSlotAndNothingYetKeepsIt) {
  JobSlot<int> slot;
  auto [tx, rx] = make_unbounded_channel<int>();
  slot.arm(std::move(rx), nullptr, "agg_fast");
  EXPECT_FALSE(poll_job_result(slot, "agg_fast"));
  EXPECT_FALSE(slot.empty());
  tx.try_send(7);
  EXPECT_EQ(poll_job_result(slot, "agg_fast"), 7);
  EXPECT_TRUE(slot.empty());
}

}  // namespace
}  // namespace velmora::engine
