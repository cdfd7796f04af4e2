#include "Platform/Database/ReadAhead.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using kv::platform::paradox::ReadAhead;

namespace {

// A ring of four slots over forty segments, taken as a table's chain would take them: in order, with
// jumps forward within the window and beyond it, and back. A segment taken is its own bytes however
// the workers raced; one outside the window is nobody's (nullptr) and leaves the window where it was.
// Segment 13 cannot be loaded: taking it raises, the segments after it still come.
TEST(ReadAhead, EachSegmentTakenIsItsOwnWhateverTheOrderOfTaking) {
  constexpr int kSegments = 40, kWindow = 4, kBroken = 13;
  struct Take {
    int segment;
    std::optional<bool> given; // nullopt: raises
  };
  std::vector<Take> inOrder;
  for (int s = 0; s < kSegments; ++s)
    inOrder.push_back({s, s == kBroken ? std::nullopt : std::optional(true)});
  const std::vector<std::vector<Take>> orders = {
      inOrder,
      {{0, true},  {0, true},   {2, true},  {1, false},  {5, true},          {9, false},
       {6, true},  {8, true},   {11, true}, {10, false}, {13, std::nullopt}, {11, false},
       {14, true}, {30, false}, {17, true}, {39, false}, {20, true},         {23, true},
       {26, true}, {29, true},  {32, true}, {35, true},  {38, true},         {39, true}},
      {{3, true}, {3, true}}, // from the window's far end; then let go with loads under way
      {},                     // never taken: the workers stop with a full window
  };
  for (size_t o = 0; o < orders.size(); ++o) {
    SCOPED_TRACE(o);
    std::array<std::atomic<int>, kSegments> loads{};
    {
      ReadAhead ahead(kSegments, kWindow, [&](int segment, std::string& into) {
        ++loads[segment];
        if (segment == kBroken) throw std::runtime_error("segment 13 is damaged");
        into.assign(1000 + segment, static_cast<char>('a' + segment % 26));
      });
      for (const Take& take : orders[o]) {
        SCOPED_TRACE(take.segment);
        if (!take.given) {
          EXPECT_THROW(ahead.take(take.segment), std::runtime_error);
          continue;
        }
        const std::string* bytes = ahead.take(take.segment);
        ASSERT_EQ(bytes != nullptr, *take.given);
        if (bytes)
          EXPECT_EQ(*bytes, std::string(1000 + take.segment, static_cast<char>('a' + take.segment % 26)));
      }
    }
    // Taken in order, nothing is loaded twice; however taken, nothing beyond the window is loaded.
    for (int s = 0; s < kSegments; ++s) {
      if (o == 0) EXPECT_EQ(loads[s], 1) << s;
      EXPECT_LE(loads[s], 1) << s;
    }
    if (o == 3)
      for (int s = kWindow; s < kSegments; ++s)
        EXPECT_EQ(loads[s], 0) << s;
  }
}

} // namespace
