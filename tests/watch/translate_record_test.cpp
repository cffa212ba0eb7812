/*
 * Feeds hand-made inotify records to translate_record and checks the returned events, with no
 * kernel watch involved. Each call passes the flags, the cookie, the names the directory is
 * watched under and the file name. The MoveMemory handed along carries the source of a move from
 * one call to a later one, so the order of calls matters for renames.
 */
#include <sys/inotify.h>

#include <gtest/gtest.h>

#include "watch/inotify_facility.hpp"

namespace velmora::watch {
namespace {

using K = FsEventKind;
using Paths = std::vector<std::filesystem::path>;

TEST(TranslateRecord, OneEventPerFlagInFixedOrder) {
  MoveMemory memory;
  const Paths dirs = {"/d"};
  struct Case {
    std::uint32_t mask;
    std::vector<K> kinds;
  };
  // The last row combines four flags in one mask; the events come out as create, data, metadata,
  // access, whatever order the flags are written in.
  const Case cases[] = {
      {IN_MODIFY, {K::ModifyData}},
      {IN_CREATE, {K::Create}},
      {IN_DELETE, {K::Remove}},
      {IN_CLOSE_WRITE, {K::Access}},
      {IN_OPEN, {K::Access}},
      {IN_ATTRIB, {K::ModifyMetadata}},
      {IN_MOVED_FROM, {K::RenameFrom}},
      {IN_OPEN | IN_ATTRIB | IN_MODIFY | IN_CREATE,
       {K::Create, K::ModifyData, K::ModifyMetadata, K::Access}},
  };
  for (const auto& c : cases) {
    const auto out = translate_record(c.mask, 0, dirs, "a.csv", memory);
    ASSERT_EQ(out.size(), c.kinds.size()) << c.mask;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.kinds[i]) << c.mask;
      EXPECT_EQ(out[i].paths, Paths{"/d/a.csv"});
    }
  }
}

TEST(TranslateRecord, DirectoryItselfAndOverflow) {
  MoveMemory memory;
  // An empty file name means the record concerns the directory itself, so the path is "/d" with
  // nothing appended.
  const auto self = translate_record(IN_DELETE_SELF, 0, {"/d"}, "", memory);
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(self[0].kind, K::Remove);
  EXPECT_EQ(self[0].paths, Paths{"/d"});
  const auto moved = translate_record(IN_MOVE_SELF, 0, {"/d"}, "", memory);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].kind, K::RenameFrom);
  EXPECT_EQ(moved[0].paths, Paths{"/d"});
  const auto overflow = translate_record(IN_Q_OVERFLOW, 0, {}, "", memory);
  ASSERT_EQ(overflow.size(), 1u);
  EXPECT_EQ(overflow[0].kind, K::Other);
  EXPECT_TRUE(overflow[0].paths.empty());
}

TEST(TranslateRecord, MovedToPairsWithLatestMovedFromByCookie) {
  MoveMemory memory;
  (void)translate_record(IN_MOVED_FROM, 7, {"/d"}, "a.tmp", memory);
  // Cookie 7 matches the remembered source, so one record yields two events: the target alone,
  // then source and target in that order.
  auto out = translate_record(IN_MOVED_TO, 7, {"/e"}, "a.csv", memory);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, K::RenameTo);
  EXPECT_EQ(out[0].paths, Paths{"/e/a.csv"});
  EXPECT_EQ(out[1].kind, K::RenameBoth);
  EXPECT_EQ(out[1].paths, (Paths{"/d/a.tmp", "/e/a.csv"}));

  out = translate_record(IN_MOVED_TO, 8, {"/e"}, "b.csv", memory);  // another cookie
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, K::RenameTo);
}

TEST(TranslateRecord, EveryNameOfTheWatchGetsThePath) {
  MoveMemory memory;
  // One event lists the file under each name of the directory. The empty name, used for relative
  // paths, gives "a.csv" without a leading slash.
  const auto out = translate_record(IN_MODIFY, 0, {"/real", "/link", ""}, "a.csv", memory);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paths, (Paths{"/real/a.csv", "/link/a.csv", "a.csv"}));
}

}  // namespace
}  // namespace velmora::watch
