// Pieces of the plug-in's IFO reading that take raw disc values.
#include "dvddec/disc_layout.h"

#include <gtest/gtest.h>

#include "dvddec/language_names.h"

namespace kx::dvddec {
namespace {

struct TimeCase {
  dvd_time_t time;
  std::optional<int64_t> ticks;
};

TEST(PlaybackTicks, DecodesBcdAndFrameRate) {
  const TimeCase cases[] = {
      {{0x01, 0x23, 0x45, 0x40 | 0x12}, ((3600 + 23 * 60 + 45) * 25 + 12) * int64_t{3600}},
      // NTSC counts 30 frames a "second"; each frame lasts 1001/30000 s.
      {{0x00, 0x00, 0x30, 0xC0 | 0x15}, (30 * 30 + 15) * 3003},
      {{0x10, 0x59, 0x59, 0x40 | 0x24}, ((10 * 3600 + 59 * 60 + 59) * 25 + 24) * int64_t{3600}},
      {{0x00, 0x00, 0x08, 0x00}, 8 * 90000},  // no rate code, no frames
      {{0x00, 0x00, 0x08, 0x05}, std::nullopt},  // frames without a rate
      {{0x00, 0x00, 0x08, 0x80 | 0x05}, std::nullopt},  // reserved rate code
      {{0x00, 0x1A, 0x00, 0x40}, std::nullopt},  // not a decimal digit
      {{0x00, 0x00, 0x00, 0x40 | 0x3A}, std::nullopt},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.time.hour) << ":" << int(c.time.minute) << ":"
                                    << int(c.time.second) << "." << int(c.time.frame_u));
    EXPECT_EQ(PlaybackTicks(c.time), c.ticks);
  }
}

TEST(YCrCbToRgb, GivesTheColoursOfStudioRangeValues) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xEB8080, 0xFFFFFF}, {0x108080, 0x000000}, {0x7E8080, 0x808080},
      {0x51F05A, 0xFF0000},  // red: Y 81, Cr 240, Cb 90
      {0xFFFFFF, 0xFF7DFF},  // out of range is clamped
  };
  for (auto [ycrcb, rgb] : cases) {
    uint32_t got = YCrCbToRgb(ycrcb);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int(got >> shift & 0xFF), int(rgb >> shift & 0xFF), 2) << std::hex << ycrcb << " -> " << got;
  }
}

TEST(LanguageName, NamesKnownCodesAndKeepsOthers) {
  EXPECT_EQ(LanguageName("en"), "English");
  EXPECT_EQ(LanguageName("de"), "German");
  EXPECT_EQ(LanguageName("zh"), "Chinese");
  EXPECT_EQ(LanguageName("ar"), "Arabic");
  EXPECT_EQ(LanguageName("qq"), "qq");
  EXPECT_EQ(LanguageName(""), "Unknown");
}

}  // namespace
}  // namespace kx::dvddec
