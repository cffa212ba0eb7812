/*
 * Drives sender and receiver pairs, unbounded or with a capacity, through their end states. A
 * receiver sees Empty while a sender lives and Closed once the last is gone and the queue is
 * drained; a sender sees Closed as soon as the receiver closes. Blocking sends run on a second
 * thread, which is joined before the test ends.
 */
#include "core/channel.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Channel, ReceiverTellsEmptyFromClosedAndDrainsBeforeClosed) {
  auto [tx, rx] = make_unbounded_channel<int>();
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
  EXPECT_EQ(tx.try_send(1), SendStatus::Sent);
  EXPECT_EQ(tx.try_send(2), SendStatus::Sent);
  tx.close();
  // Values sent before the close are still delivered, in order.
  auto a = rx.try_recv();
  ASSERT_EQ(a.status, RecvStatus::Value);
  EXPECT_EQ(*a.value, 1);
  EXPECT_EQ(*rx.recv(), 2);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, ClosedOnlyWhenTheLastSenderIsGone) {
  auto [tx, rx] = make_unbounded_channel<int>();
  {
    Sender<int> copy = tx;
    tx.close();
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
    // The copy still counts as a sender, so 7 is accepted after tx closed. Leaving the scope drops
    // the last sender.
    copy.try_send(7);
  }
  EXPECT_EQ(*rx.recv(), 7);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
}

TEST(Channel, DroppingTheReceiverClosesForSendersAndKeepsTheValue) {
  auto [tx, rx] = make_channel<std::string>(1);
  rx.close();
  std::string v = "kept";
  EXPECT_EQ(tx.try_send(v), SendStatus::Closed);
  EXPECT_EQ(v, "kept");
  EXPECT_FALSE(tx.send("x"));
  EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, BoundedChannelReportsFullAndBlockingSendWaitsForRoom) {
  auto [tx, rx] = make_channel<int>(2);
  EXPECT_EQ(tx.try_send(1), SendStatus::Sent);
  EXPECT_EQ(tx.try_send(2), SendStatus::Sent);
  int third = 3;
  EXPECT_EQ(tx.try_send(third), SendStatus::Full);
  EXPECT_EQ(third, 3);  // a refused value stays with the caller

  // The queue holds 1 and 2, so send(3) can finish only after a recv frees a place. Moving tx
  // makes the thread own the last sender, hence Closed after the join.
  std::thread producer([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send(3)); });
  EXPECT_EQ(*rx.recv(), 1);
  EXPECT_EQ(*rx.recv(), 2);
  EXPECT_EQ(*rx.recv(), 3);
  producer.join();
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
}

TEST(Channel, BlockedSenderWakesWhenTheReceiverGoes) {
  auto [tx, rx] = make_channel<int>(1);
  tx.try_send(1);
  std::thread producer([tx = std::move(tx)]() mutable { EXPECT_FALSE(tx.send(2)); });
  // Makes it likely that the producer is already blocked; if it is late, send still returns false.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  rx.close();
  producer.join();
}

TEST(Channel, RecvForTimesOutAsEmpty) {
  auto [tx, rx] = make_unbounded_channel<int>();
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(5)).status, RecvStatus::Empty);
  tx.close();
  EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(5)).status, RecvStatus::Closed);
}

}  // namespace
}  // namespace velmora
