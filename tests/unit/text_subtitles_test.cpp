// Captions read as text: how subpictures are timed in the output, how they
// are prepared for the recogniser, and the text forms they are written in
// (SubRip, ASS dialogue for the text track). The recogniser itself is tried
// on the fixture disc (integration/transcode_text_subtitle_test.cpp).
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/text_subtitles/ass_caption.h"
#include "engine/text_subtitles/caption_timeline.h"
#include "engine/text_subtitles/subpicture_image.h"
#include "engine/text_subtitles/subrip_file.h"
#include "engine/text_subtitles/text_recognizer.h"

namespace kx {
namespace {

constexpr int64_t kS = 1000000;

struct Subpicture {
  int64_t startUs;
  std::optional<int64_t> endUs;
  const char* text;  // "": clears the screen
};

struct TimelineCase {
  const char* name;
  int64_t windowStartUs, windowEndUs;  // what the output holds of the input
  std::vector<Subpicture> subpictures;
  int64_t lastUs;  // where the input ends
  std::vector<TTimedCaption> expected;
};

class CaptionTimelineTest : public testing::TestWithParam<TimelineCase> {};

TEST_P(CaptionTimelineTest, GivesEachCaptionItsTimeInTheOutput) {
  const TimelineCase& c = GetParam();
  TCaptionTimeline timeline(c.windowStartUs, c.windowEndUs);
  std::vector<TTimedCaption> got;
  for (const Subpicture& sub : c.subpictures)
    if (auto caption = timeline.Next(sub.startUs, sub.endUs, sub.text)) got.push_back(*caption);
  if (auto caption = timeline.End(c.lastUs)) got.push_back(*caption);
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i], c.expected[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionTimelineTest,
    testing::Values(
        TimelineCase{"ownEnds", 0, INT64_MAX, {{1 * kS, 2 * kS, "a"}, {3 * kS, 4 * kS, "b"}}, 10 * kS,
                     {{1 * kS, 2 * kS, "a"}, {3 * kS, 4 * kS, "b"}}},
        // A subpicture without an end lasts until the next one, the last until the picture ends.
        TimelineCase{"openEnds", 0, INT64_MAX, {{1 * kS, std::nullopt, "a"}, {3 * kS, std::nullopt, "b"}}, 5 * kS,
                     {{1 * kS, 3 * kS, "a"}, {3 * kS, 5 * kS, "b"}}},
        // The next subpicture cuts one that would overlap it; an empty one only clears.
        TimelineCase{"overlapAndClear", 0, INT64_MAX,
                     {{1 * kS, 4 * kS, "a"}, {2 * kS, std::nullopt, "b"}, {3 * kS, std::nullopt, ""}}, 9 * kS,
                     {{1 * kS, 2 * kS, "a"}, {2 * kS, 3 * kS, "b"}}},
        // A trim: output times count from its start; captions are cut at both ends, those outside dropped.
        TimelineCase{"trimmed", 3 * kS, 8 * kS,
                     {{1 * kS, 2 * kS, "before"}, {2 * kS, 4 * kS, "a"}, {5 * kS, 6 * kS, "b"}, {7 * kS, 9 * kS, "c"},
                      {9 * kS, 10 * kS, "after"}},
                     12 * kS, {{0, 1 * kS, "a"}, {2 * kS, 3 * kS, "b"}, {4 * kS, 5 * kS, "c"}}},
        // A subpicture that ends before it starts (a damaged command) shows nothing.
        TimelineCase{"endBeforeStart", 0, INT64_MAX, {{3 * kS, 2 * kS, "a"}}, 9 * kS, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubRipTest, TimesAndBlocks) {
  EXPECT_EQ(SubRipTime(0), "00:00:00,000");
  EXPECT_EQ(SubRipTime(3723045600), "01:02:03,046");  // rounded to the millisecond
  EXPECT_EQ(SubRipBlock(2, {1500000, 3250000, "One\nTwo"}), "2\n00:00:01,500 --> 00:00:03,250\nOne\nTwo\n\n");
}

TEST(AssCaptionTest, DialogueKeepsTheTextPlain) {
  EXPECT_EQ(AssDialogue("One\nTwo"), "0,0,Default,,0,0,0,,One\\NTwo");
  // Braces and backslashes would start style codes.
  EXPECT_EQ(AssDialogue("a {b} c\\d"), "0,0,Default,,0,0,0,,a (b) c/d");
}

TEST(OcrModelTest, NamesTheModelOfTheLanguage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"eng", "eng"}, {"fre", "fra"}, {"ger", "deu"}, {"chi", "chi_sim"}, {"spa", "spa"},
      {"", "eng"},    {"und", "eng"}, {"EN", "eng"},  {"../x", "eng"}};
  for (const auto& [language, model] : cases) EXPECT_EQ(OcrModelFor(language), model) << language;
}

// A 4-colour subpicture as the DVD decoder gives it: a transparent ground,
// a black outline, a grey edge and a white letter fill.
struct TestSubpicture {
  static constexpr uint32_t kPalette[4] = {0x00000000, 0xFF000000, 0xFF808080, 0xFFFFFFFF};
  std::vector<uint8_t> pixels;
  AVSubtitleRect rect{};
  AVSubtitleRect* rects[1] = {&rect};
  AVSubtitle subtitle{};
  TestSubpicture(int x, int y, int w, int h) : pixels(static_cast<size_t>(w) * h, 0) {
    rect.type = SUBTITLE_BITMAP;
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    rect.nb_colors = 4;
    rect.data[0] = pixels.data();
    rect.linesize[0] = w;
    rect.data[1] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(kPalette));
    subtitle.num_rects = 1;
    subtitle.rects = rects;
  }
  void Set(int x, int y, uint8_t index) { pixels[static_cast<size_t>(y) * rect.w + x] = index; }
};

TEST(SubpictureImageTest, BrightLettersBecomeDarkOnWhiteEnlarged) {
  TestSubpicture sub(100, 400, 60, 30);
  // A fill block at (20, 10) of 6x4 with a one-pixel outline around it.
  for (int y = 9; y < 15; ++y)
    for (int x = 19; x < 27; ++x) sub.Set(x, y, 1);
  for (int y = 10; y < 14; ++y)
    for (int x = 20; x < 26; ++x) sub.Set(x, y, 3);
  const TOcrImage image = SubpictureForOcr(sub.subtitle, 3);
  // Cut to the drawn pixels (the fill) with 8 blank pixels around, three times larger.
  ASSERT_EQ(image.width, (6 + 16) * 3);
  ASSERT_EQ(image.height, (4 + 16) * 3);
  const auto at = [&](int x, int y) { return image.grey[static_cast<size_t>(y) * image.width + x]; };
  EXPECT_EQ(at(image.width / 2, image.height / 2), 0);  // the fill: black
  EXPECT_EQ(at(2, 2), 255);                             // the ground: white
  EXPECT_EQ(at(8 * 3 - 2, image.height / 2), 255);      // the black outline: white, not letter
}

TEST(SubpictureImageTest, NothingDrawnGivesNoPicture) {
  TestSubpicture blank(0, 0, 40, 20);
  EXPECT_TRUE(SubpictureForOcr(blank.subtitle).Empty());
  AVSubtitle none{};
  EXPECT_TRUE(SubpictureForOcr(none).Empty());
}

}  // namespace
}  // namespace kx
