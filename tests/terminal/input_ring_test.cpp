// The ring of input reads on its own, as the terminal drives it: reads made
// ahead of the reader are seen ahead and then taken by the reader in order,
// before any read of its own; the ring never overwrites the chunk in use;
// an end met ahead reaches the reader only after the reads before it; and
// what is given back is exactly the bytes read ahead and not yet taken.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "terminal/plain_io.h"

namespace terminal {
namespace {

// A read ahead of `text`; false when the ring had no room.
bool ReadAhead(InputRing& ring, std::string_view text) {
  char* const into = ring.ReadAheadInto();
  if (into == nullptr) return false;
  std::memcpy(into, text.data(), text.size());
  ring.ReadAhead(text.size());
  return true;
}

// The reader's own read of `text`.
void Read(InputRing& ring, std::string_view text) {
  std::memcpy(ring.ReadInto(), text.data(), text.size());
  ring.Read(text.size());
}

// What the reader has of its chunk, all of it taken.
std::string TakeChunk(InputRing& ring) {
  std::string taken(ring.Bytes() + ring.start, ring.end - ring.start);
  ring.start = ring.end;
  return taken;
}

// Everything ahead of `at`, across the reads.
std::string BytesFrom(const InputRing& ring, InputPosition at) {
  std::string bytes;
  for (std::string_view part = ring.BytesReadFrom(at); !part.empty();
       part = ring.BytesReadFrom(at)) {
    bytes += part;
    at.offset += part.size();
  }
  return bytes;
}

TEST(InputRing, ReadsAheadAreSeenThenTakenInOrderBeforeTheReadersOwn) {
  auto ring = std::make_unique<InputRing>();
  Read(*ring, "1\n2");
  ring->start = 2; // "1\n" taken
  const InputPosition at = ring->Position();
  ASSERT_TRUE(ReadAhead(*ring, "\n3\n"));
  ASSERT_TRUE(ReadAhead(*ring, "4\n"));
  EXPECT_EQ(BytesFrom(*ring, at), "2\n3\n4\n");

  EXPECT_EQ(TakeChunk(*ring), "2");
  EXPECT_TRUE(ring->Behind(at));
  EXPECT_EQ(BytesFrom(*ring, at), ""); // passed: its bytes may be gone
  ASSERT_TRUE(ring->TakeReadAhead());
  EXPECT_EQ(TakeChunk(*ring), "\n3\n");
  ASSERT_TRUE(ring->TakeReadAhead());
  EXPECT_EQ(TakeChunk(*ring), "4\n");
  EXPECT_FALSE(ring->TakeReadAhead()); // the reader's own read comes next
  Read(*ring, "5\n");
  EXPECT_EQ(TakeChunk(*ring), "5\n");
  EXPECT_EQ(ring->GiveBack(), 0u);
}

TEST(InputRing, AFullRingKeepsTheChunkInUseAndGivesBackWhatWasAhead) {
  auto ring = std::make_unique<InputRing>();
  Read(*ring, "in use");
  std::size_t ahead = 0;
  for (std::size_t k = 1; k < kRingChunks; ++k) {
    const std::string text(k, 'a');
    ASSERT_TRUE(ReadAhead(*ring, text)) << k;
    ahead += text.size();
  }
  EXPECT_FALSE(ReadAhead(*ring, "no room"));
  EXPECT_EQ(std::string_view(ring->Bytes(), ring->end), "in use");
  ASSERT_TRUE(ring->TakeReadAhead());
  ahead -= 1;
  EXPECT_TRUE(ReadAhead(*ring, "room again")); // the chunk left is free now
  ahead += std::strlen("room again");
  ring->ReadAheadEnded(Fault::kNone);

  EXPECT_EQ(ring->GiveBack(), ahead);
  EXPECT_FALSE(ring->TakeReadAhead());
  EXPECT_FALSE(ring->read_ahead_ended); // the end is met again by a read
}

TEST(InputRing, AnEndMetAheadComesAfterTheReadsBeforeIt) {
  auto ring = std::make_unique<InputRing>();
  Read(*ring, "1\n");
  ASSERT_TRUE(ReadAhead(*ring, "2\n"));
  ring->ReadAheadEnded(Fault::kInputFailed);
  EXPECT_EQ(TakeChunk(*ring), "1\n");
  ASSERT_TRUE(ring->TakeReadAhead());
  EXPECT_EQ(TakeChunk(*ring), "2\n");
  EXPECT_FALSE(ring->TakeReadAhead());
  EXPECT_TRUE(ring->read_ahead_ended);
  EXPECT_EQ(ring->read_ahead_fault, Fault::kInputFailed);
}

} // namespace
} // namespace terminal
