// A disc that hides its film among decoys, as commercial discs do: titles
// that play the film's cells scrambled or repeated, and titles that claim
// hours over a few sectors. kestrix-cli marks the film and every decoy, and
// converts the film alone.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/test_env.h"

namespace kx {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line of title `number` in the output of "list".
std::string TitleLine(const std::string& listing, int number) {
  const std::string start = "DVD Title " + std::to_string(number) + "   ";
  const size_t at = listing.find(start);
  if (at == std::string::npos) return {};
  return listing.substr(at, listing.find('\n', at) - at);
}

TEST(MainFeature, ListMarksTheFilmAndEveryDecoyWithItsReason) {
  const test::CliProgram cli("main_feature_list");
  const test::ProgramResult listed = cli.Run({"list", test::DiscImage("decoys")});
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  // What tests/fixtures/discs/decoys.json patched into each program chain.
  const std::pair<int, std::string> marks[] = {
      {1, "Decoy: plays cells of title 3 out of order"},
      {2, "Decoy: repeats its cells"},  // one cell four times
      {3, "Main feature"},
      {4, "Decoy: plays cells of title 3 out of order"},
      {5, "Decoy: claims 2:10:00 over "},
      {6, "Decoy: repeats its cells"},
      {7, "Decoy: plays cells of title 3 out of order"},
      {8, "Decoy: claims 10:00:00 over "},
      {9, "Decoy: repeats its cells"},
      {10, "Decoy: claims 1:30:00 over "},
  };
  for (const auto& [number, mark] : marks) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(Contains(TitleLine(listed.output, number), "chapters   " + mark)) << listed.output;
  }
  // The film is what it claims; a claimed length names the megabytes it lies over.
  EXPECT_TRUE(Contains(TitleLine(listed.output, 3), "DVD Title 3   0:00:12")) << listed.output;
  EXPECT_TRUE(std::regex_search(TitleLine(listed.output, 5), std::regex(R"(over \d+\.\d MB$)"))) << listed.output;
  // A short extra of its own title set is neither.
  EXPECT_TRUE(TitleLine(listed.output, 11).ends_with("1 chapters")) << listed.output;
}

TEST(MainFeature, ConvertTakesTheFilmAloneByDefaultAndWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> choice;
    const char* said;  // on the error stream
  };
  const Case cases[] = {
      {"default", {}, "The disc has 9 decoy titles: only the main feature, title 3, is ticked."},
      {"main_feature", {"--main-feature"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::CliProgram cli(std::string("main_feature_") + c.name);
    std::vector<std::string> args = {"convert", test::DiscFolder("decoys"), "--out", cli.Out()};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    const test::ProgramResult result = cli.Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, c.said)) << result.output;
    const auto files = cli.OutputFiles();
    ASSERT_EQ(files.size(), 1u) << result.output;
    EXPECT_EQ(files.begin()->first, "DVD Title 3_(new).mp4");
    // The film's own pictures, second by second, for its whole length.
    const test::DecodedMedia media = test::DecodeFile(cli.Out() + "/DVD Title 3_(new).mp4", 60);
    ASSERT_FALSE(media.frames.empty());
    EXPECT_EQ(media.frames.front().mark, (test::FrameMark{3, 0}));
    EXPECT_EQ(media.FrameAt(7.5)->mark, (test::FrameMark{3, 7}));
    EXPECT_NEAR(media.frames.back().seconds, 12, 0.2);
  }
}

TEST(MainFeature, OnADiscWithoutDecoysItIsTheLongestTitle) {
  const test::CliProgram cli("main_feature_plain");
  // Every title of this disc plays cells of its own in order.
  const test::ProgramResult plain =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--main-feature", "--trim", "0+1", "--out", cli.Out()});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_EQ(cli.OutputFiles().size(), 1u);
  EXPECT_TRUE(cli.OutputFiles().contains("DVD Title 1_(new).mp4")) << plain.output;
}

}  // namespace
}  // namespace kx
